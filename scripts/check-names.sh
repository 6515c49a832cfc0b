#!/usr/bin/env bash
# Fails when a name in the tree breaks the naming style of .clang-tidy
# (docs/style.md). Uses the default build's compile_commands.json, so
# configure and build the default preset first (the Qt targets' generated
# headers must exist).
#
#   scripts/check-names.sh                check every translation unit
#   scripts/check-names.sh --fix [DIR]    rename what is declared under DIR
#                                         (default: the whole tree), with
#                                         every use in every translation unit
#
# Renaming again finds nothing left to do, so --fix can be run as often as
# wanted. Names the tool cannot see (macros, text in CMake, strings) are left
# to the build to point out.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
db=build/default
fix=""
scope=""
if [ "${1:-}" = "--fix" ]; then
  fix=1
  scope="${2:-}"
  scope="${scope%/}"
fi
if [ ! -f "$db/compile_commands.json" ]; then
  echo "no $db/compile_commands.json: run cmake --preset default and build first" >&2
  exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The translation units of the default build (generated sources, moc and
# autogen, live under build/ and are left out); all those of the mingw build,
# for the code only Windows compiles; and the fuzz targets from the fuzz
# build; the last two where configured. gcc's command lines for Windows are
# put right for clang: an option it does not know, and gcc's C++ headers (but
# clang's own intrinsics).
: > "$work/jobs"
add_jobs() {
  local from="$1" cdb="$2" seen="$work/jobs"
  if [ "${3:-}" = all ]; then seen=/dev/null; fi
  jq -r '.[].file' "$from" | grep -v "^$root/build/" | sort -u | grep -vxFf <(cut -f2 "$seen") |
    sed "s|^|$cdb\t|" >> "$work/jobs" || true
}
add_jobs "$db/compile_commands.json" "$db"
if [ -f build/mingw/compile_commands.json ]; then
  mkdir "$work/mingw"
  gxx="$(jq -r '.[0].command' build/mingw/compile_commands.json | cut -d' ' -f1)"
  includes="$(echo | "$gxx" -E -x c++ - -v 2>&1 | sed -n '/^#include <...>/,/^End/p' | grep '^ ' |
    grep -vE '/gcc/[^/]+/[^/]+/include(-fixed)?$' | sed 's|^ | -isystem |' | tr -d '\n')"
  jq --arg inc "$includes" '[.[] | .command |= (sub(" -fno-keep-inline-dllexport"; "") + " -nostdinc++" + $inc)]' \
    build/mingw/compile_commands.json > "$work/mingw/compile_commands.json"
  add_jobs build/mingw/compile_commands.json "$work/mingw" all
fi
if [ -f build/fuzz/compile_commands.json ]; then add_jobs build/fuzz/compile_commands.json build/fuzz; fi

tidy() {
  local out="$1" cdb="$2" file="$3"
  clang-tidy -p "$cdb" --quiet --header-filter="^$root/(bench|cli|examples|fuzz|lib|sim|tester|tests|wire)/" \
    --export-fixes="$out" "$file" > "${out%.yaml}.log" 2>&1 || true
}
export -f tidy
export root

# One clang-tidy a file, in parallel; each exports what it would rename.
n=0
while IFS=$'\t' read -r cdb f; do
  n=$((n + 1))
  printf '%s\0%s\0%s\0' "$work/$n.yaml" "$cdb" "$f"
done < "$work/jobs" | xargs -0 -n 3 -P "$(nproc)" bash -c 'tidy "$@"' _

if [ -z "$fix" ]; then
  # A name declared in a header shows once for each file including it.
  cat "$work"/*.log | grep -E "^[^ ]+:[0-9]+:[0-9]+: (warning|error):" | sed -E "s|/[^/]+/\.\./|/|g" | sort -u > "$work/found" || true
  if [ -s "$work/found" ]; then
    cat "$work/found"
    echo "$(wc -l < "$work/found") names break the style (scripts/check-names.sh --fix renames them)" >&2
    exit 1
  fi
  # A file clang-tidy could not read fails the check too.
  if grep -l 'error: .*\[clang-diagnostic-' "$work"/*.log > /dev/null 2>&1; then
    grep -h 'error: .*\[clang-diagnostic-' "$work"/*.log | sort -u >&2
    exit 1
  fi
  exit 0
fi

# Keep the renames of names declared under the scope; each carries the
# edits of all its uses, which clang-apply-replacements merges.
mkdir "$work/fixes"
python3 - "$work" "$root/${scope:+$scope/}" << 'EOF'
import glob, os, sys, yaml
work, prefix = sys.argv[1], sys.argv[2]
for path in glob.glob(os.path.join(work, "*.yaml")):
    with open(path) as f:
        doc = yaml.safe_load(f)
    if not doc:
        continue
    kept = [d for d in doc.get("Diagnostics", []) if d["DiagnosticMessage"]["FilePath"].startswith(prefix)]
    if kept:
        doc["Diagnostics"] = kept
        with open(os.path.join(work, "fixes", os.path.basename(path)), "w") as f:
            yaml.safe_dump(doc, f)
EOF
clang-apply-replacements "$work/fixes"
