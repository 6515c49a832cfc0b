#include "session_steps.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace rako::cli {

namespace {

// Error and warning counts of a build: the summary line when the IDE
// prints one ("... - 1 Error(s), 0 Warning(s)."), else the lines seen.
struct BuildCounts {
    long errors = 0, warnings = 0;
    long summary_errors = -1, summary_warnings = -1;
    long lines = 0;

    void take(const std::string& line) {
        ++lines;
        if (line.find(": error") != std::string::npos) ++errors;
        if (line.find(": warning") != std::string::npos) ++warnings;
        size_t at = line.find(" Error(s), ");
        if (at == std::string::npos) return;
        size_t start = line.find_last_not_of("0123456789", at - 1);
        start = start == std::string::npos ? 0 : start + 1;
        long e = 0, w = 0;
        if (std::sscanf(line.c_str() + start, "%ld Error(s), %ld Warning(s)", &e, &w) == 2) {
            summary_errors = e;
            summary_warnings = w;
        }
    }
    long error_count() const { return summary_errors >= 0 ? summary_errors : errors; }
    long warning_count() const { return summary_warnings >= 0 ? summary_warnings : warnings; }
};

constexpr int kEntryStopWaitMs = 5000;

std::string plural(long n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// The target a build line announces ("Build target 'Blinky Simulator'").
std::optional<std::string> announced_target(const std::string& line) {
    size_t at = line.find("target '");
    if (at == std::string::npos) return std::nullopt;
    size_t start = at + 8, end = line.find('\'', start);
    if (end == std::string::npos) return std::nullopt;
    return line.substr(start, end - start);
}

}  // namespace

void load_project(Session& s, const std::string& dr2) {
    std::vector<unsigned char> buf(sizeof(PRJDATA) + dr2.size() + 1, 0);
    PRJDATA* d = reinterpret_cast<PRJDATA*>(buf.data());
    d->nLen = uint32_t(dr2.size() + 1);
    std::memcpy(d->szNames, dr2.c_str(), dr2.size() + 1);
    s.project.clear();
    s.check(RAKO_PRJ_LOAD(s.handle(), d, uint32_t(8 + dr2.size() + 1)), "loading the project");
    s.project = dr2;
    s.built = false;
    s.debugging = false;
    s.out().result("load", "loaded " + dr2, {{"project", dr2}});
}

void build(Session& s, BuildKind kind, const std::optional<std::string>& target) {
    Output& out = s.out();
    BuildCounts counts;
    std::string built_target;
    s.on_build_line = [&](const std::string& line) {
        out.result("build-line", line, {{"text", line}});
        counts.take(line);
        if (target && built_target.empty()) {
            if (auto t = announced_target(line)) {
                built_target = *t;
                // Nothing is built for a target that was not asked for.
                if (*t != *target) s.cancel_build();
            }
        }
        out.status("building: " + plural(counts.lines, "line") + ", " + plural(counts.error_count(), "error") + ", " +
                   plural(counts.warning_count(), "warning"));
    };
    const char* verb = kind == BuildKind::Clean ? "cleaning" : kind == BuildKind::Rebuild ? "rebuilding" : "building";
    s.set_building(true);
    int32_t r = kind == BuildKind::Clean ? RAKO_PRJ_CLEAN(s.handle())
                                         : RAKO_PRJ_BUILD(s.handle(), kind == BuildKind::Rebuild ? 1 : 0);
    s.set_building(false);
    s.on_build_line = nullptr;
    out.end_progress();
    s.debugging = false;
    s.check(r, verb);
    // A build that ran to its end succeeds as a call; its outcome is in
    // the error record.
    ErrorRecord rec = s.last_error();
    const long errors = counts.error_count(), warnings = counts.warning_count();
    const std::string counts_text = plural(errors, "error") + ", " + plural(warnings, "warning");
    if (rec.status == DR_STATUS_BUILD_CANCELLED) {
        if (target && !built_target.empty() && built_target != *target)
            s.fail("the IDE builds target '" + built_target + "', not '" + *target +
                   "': the active target is the project's first, and DRWIRE cannot choose another");
        if (s.interrupted())
            throw Failure(s.interruption(),
                          std::string("the build was cancelled by ") + interruption_cause(s.interruption()));
        s.fail("the build was cancelled", rec);
    }
    if (rec.status == DR_STATUS_BUILD_FAILED) s.fail("the build failed: " + counts_text, rec);
    if (rec.status != DR_STATUS_SUCCESS && rec.status != DR_STATUS_BUILD_OK_WARNING)
        s.fail("the build ended without a known outcome", rec);
    s.built = kind != BuildKind::Clean;
    const char* outcome = kind == BuildKind::Clean                   ? "cleaned"
                          : rec.status == DR_STATUS_BUILD_OK_WARNING ? "warnings"
                                                                     : "ok";
    Fields f{{"outcome", std::string(outcome)}, {"errors", int64_t(errors)}, {"warnings", int64_t(warnings)}};
    if (!built_target.empty()) f.emplace_back("target", built_target);
    out.result(
        "build",
        kind == BuildKind::Clean ? std::string("clean: done") : "build: " + std::string(outcome) + ", " + counts_text,
        f);
}

void prepare_project(Session& s, const Invocation& inv) {
    // A project loaded by an earlier step of this session counts as given.
    if (inv.project.empty() && s.project.empty()) return;
    if (!inv.project.empty() && s.project != inv.project) load_project(s, inv.project);
    if (!s.built) build(s, BuildKind::Build, std::nullopt);
}

void prepare_debugging(Session& s, const Invocation& inv) {
    prepare_project(s, inv);
    if (s.debugging) return;
    int32_t running = 0;
    int32_t r = RAKO_DBG_STATUS(s.handle(), &running);
    if (r == RAKO_STATUS_SUCCESS) {
        s.debugging = true;
        return;
    }
    if (r != RAKO_STATUS_COMMAND_ERROR || s.last_error().status != DR_STATUS_NOT_DEBUGGING)
        s.check(r, "asking whether the IDE debugs");
    s.forget_stops();
    s.check(with_progress(s, [&] { return RAKO_DBG_ENTER(s.handle()); }), "entering the debugger");
    s.debugging = true;
    // The target runs to the start of main after the debugger has started;
    // what follows (reads above all) wants it stopped there.
    if (RAKO_DBG_STATUS(s.handle(), &running) == RAKO_STATUS_SUCCESS && running) s.wait_for_stop(kEntryStopWaitMs);
    s.out().result("debug", "debugger started", {{"state", std::string("started")}});
}

int32_t with_progress(Session& s, const std::function<int32_t()>& command) {
    Output& out = s.out();
    std::string title, step;
    s.on_progress = [&](int32_t kind, const std::string& text, int percent) {
        switch (kind) {
            case PRJ_PBAR_INIT:
                title = text;
                step.clear();
                out.progress(title, -1);
                break;
            case PRJ_PBAR_TEXT:
                step = text;
                out.progress(title + ": " + step, -1);
                break;
            case PRJ_PBAR_SET:
                out.progress(step.empty() ? title : title + ": " + step, percent);
                break;
            case PRJ_PBAR_STOP:
                out.end_progress();
                break;
            default:
                break;
        }
    };
    int32_t r = command();
    s.on_progress = nullptr;
    out.end_progress();
    return r;
}

}  // namespace rako::cli
