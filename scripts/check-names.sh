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
run_tidy() {
  rm -rf "$work/run" && mkdir "$work/run"
  local n=0
  while IFS=$'\t' read -r cdb f; do
    n=$((n + 1))
    printf '%s\0%s\0%s\0' "$work/run/$n.yaml" "$cdb" "$f"
  done < "$work/jobs" | xargs -0 -n 3 -P "$(nproc)" bash -c 'tidy "$@"' _
}

if [ -z "$fix" ]; then
  run_tidy
  # A name declared in a header shows once for each file including it.
  cat "$work"/run/*.log | grep -E "^[^ ]+:[0-9]+:[0-9]+: (warning|error):" | sed -E "s|/[^/]+/\.\./|/|g" |
    sort -u > "$work/found" || true
  if [ -s "$work/found" ]; then
    cat "$work/found"
    echo "$(wc -l < "$work/found") names break the style (scripts/check-names.sh --fix renames them)" >&2
    exit 1
  fi
  exit 0
fi

# Keep the renames of names declared under the scope; each carries the
# edits of all its uses, which clang-apply-replacements merges. clang-tidy
# drops a rename whose edits overlap another's (two names in one lambda's
# capture default), so the renames run until none is left.
keep_scope() {
  rm -rf "$work/fixes" && mkdir "$work/fixes"
  python3 - "$work" "$root/${scope:+$scope/}" << 'EOF'
import glob, os, re, sys, yaml
# clang-tidy writes a header reached through "../" with the "..": the
# scope is compared with tidied paths.
work, prefix = sys.argv[1], os.path.join(os.path.normpath(sys.argv[2]), "")
texts = {}
def text(path):
    if path not in texts:
        with open(path, "rb") as f:
            texts[path] = f.read()
    return texts[path]
def original(r):
    return text(r["FilePath"])[r["Offset"]:r["Offset"] + r["Length"]].decode(errors="replace")
# A method named as a type its file already names would hide the type
# (State State()): such a method gets Get in front (GetState).
types = set()
for source in open(os.path.join(work, "sources")).read().split("\0"):
    if source:
        types.update(re.findall(r"\b(?:class|struct|union|enum(?: class)?|using)\s+([A-Z]\w*)\b",
                                open(source, errors="replace").read()))
message = re.compile(r"invalid case style for (?:\w+ )*method '(\w+)'")
for path in glob.glob(os.path.join(work, "run", "*.yaml")):
    # Every scalar read as text (a name like On is no boolean here), the
    # positions as numbers.
    with open(path) as f:
        doc = yaml.load(f, Loader=yaml.BaseLoader)
    if not doc:
        continue
    for d in doc.get("Diagnostics", []):
        for r in d["DiagnosticMessage"]["Replacements"]:
            r["Offset"], r["Length"] = int(r["Offset"]), int(r["Length"])
    kept = [d for d in doc.get("Diagnostics", [])
            if os.path.normpath(d["DiagnosticMessage"]["FilePath"]).startswith(prefix)]
    for d in kept:
        # clang-tidy 14 writes an implicitly captured name over the lambda's
        # capture default ([&] becomes [name], a copy): keep the default.
        d["DiagnosticMessage"]["Replacements"] = [r for r in d["DiagnosticMessage"]["Replacements"]
                                                  if original(r) not in ("&", "=")]
        if message.search(d["DiagnosticMessage"]["Message"]):
            for r in d["DiagnosticMessage"]["Replacements"]:
                name = r["ReplacementText"]
                if name in types and re.search(rb"\b" + name.encode() + rb"\b", text(d["DiagnosticMessage"]["FilePath"])):
                    r["ReplacementText"] = "Get" + r["ReplacementText"]
    kept = [d for d in kept if d["DiagnosticMessage"]["Replacements"]]
    if kept:
        doc["Diagnostics"] = kept
        with open(os.path.join(work, "fixes", os.path.basename(path)), "w") as f:
            yaml.safe_dump(doc, f)
EOF
}
git ls-files -z '*.h' '*.hpp' '*.cpp' '*.c' > "$work/sources"
for pass in 1 2 3 4 5 6 7 8; do
  run_tidy
  keep_scope
  if [ -z "$(ls "$work/fixes")" ]; then exit 0; fi
  echo "pass $pass: renaming"
  clang-apply-replacements "$work/fixes"
done
echo "renames still left after $pass passes" >&2
exit 1
