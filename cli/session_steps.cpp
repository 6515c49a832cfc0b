/*
 * Performs the load, build and debugger entry that other commands rely on, and records in the
 * Session what has been done so that a later step need not repeat it. prepare_debugging calls
 * prepare_project, which calls load_project and build as needed; project, built and debugging
 * carry the result from step to step. While a library call runs, output reaches the user through
 * callbacks set on the Session that refer to the caller's locals, so they are removed as soon as
 * the call returns. Failures leave as exceptions, and a build is judged by the library's error
 * record as well as by its return value.
 */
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

    // Counts each line and also looks for the summary. In "x - 12 Error(s), 3 Warning(s)" the
    // search back from " Error(s), " stops at the space before 12, so sscanf starts at the 1 and
    // reads 12 and 3. If digits begin the line, it starts at 0.
    void Take(const std::string& line) {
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
    // -1 means that no summary was seen, so a summary with 0 errors still overrides the counted
    // lines.
    long ErrorCount() const { return summary_errors >= 0 ? summary_errors : errors; }
    long WarningCount() const { return summary_warnings >= 0 ? summary_warnings : warnings; }
};

constexpr int kEntryStopWaitMs = 5000;

std::string plural(long n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// The target a build line announces ("Build target 'Blinky Simulator'").
std::optional<std::string> announced_target(const std::string& line) {
    size_t at = line.find("target '");
    if (at == std::string::npos) return std::nullopt;
    // 8 is the length of "target '", so start is the first character of the name.
    size_t start = at + 8, end = line.find('\'', start);
    if (end == std::string::npos) return std::nullopt;
    return line.substr(start, end - start);
}

}  // namespace

void load_project(Session& s, const std::string& dr2) {
    // Zeroed room for the structure, the path and its final zero. nLen counts that zero, and the
    // size given to the library adds 8 for what precedes the name: a path of 5 characters gives
    // nLen 6 and size 14.
    std::vector<unsigned char> buf(sizeof(PRJDATA) + dr2.size() + 1, 0);
    PRJDATA* d = reinterpret_cast<PRJDATA*>(buf.data());
    d->nLen = uint32_t(dr2.size() + 1);
    std::memcpy(d->szNames, dr2.c_str(), dr2.size() + 1);
    // Forgotten before the call, so after a failed load the next step that names a project loads
    // it again.
    s.project.clear();
    s.Check(RAKO_PRJ_LOAD(s.Handle(), d, uint32_t(8 + dr2.size() + 1)), "loading the project");
    s.project = dr2;
    s.built = false;
    s.debugging = false;
    s.Out().Result("load", "loaded " + dr2, {{"project", dr2}});
}

void build(Session& s, BuildKind kind, const std::optional<std::string>& target) {
    Output& out = s.Out();
    BuildCounts counts;
    std::string built_target;
    s.on_build_line = [&](const std::string& line) {
        out.Result("build-line", line, {{"text", line}});
        counts.Take(line);
        // Only the first announcement counts, and only when a target was asked for; built_target
        // otherwise stays empty.
        if (target && built_target.empty()) {
            if (auto t = announced_target(line)) {
                built_target = *t;
                // Nothing is built for a target that was not asked for.
                if (*t != *target) s.CancelBuild();
            }
        }
        out.Status("building: " + plural(counts.lines, "line") + ", " + plural(counts.ErrorCount(), "error") + ", " +
                   plural(counts.WarningCount(), "warning"));
    };
    const char* verb = kind == BuildKind::Clean ? "cleaning" : kind == BuildKind::Rebuild ? "rebuilding" : "building";
    // Marked before the call, so that an interruption during it finds a build to cancel. The mark
    // and the callback both go before Check can throw, as the callback refers to locals of this
    // function.
    s.SetBuilding(true);
    int32_t r = kind == BuildKind::Clean ? RAKO_PRJ_CLEAN(s.Handle())
                                         : RAKO_PRJ_BUILD(s.Handle(), kind == BuildKind::Rebuild ? 1 : 0);
    s.SetBuilding(false);
    s.on_build_line = nullptr;
    out.EndProgress();
    // Makes the next prepare_debugging ask the IDE for its state instead of relying on what held
    // before the build.
    s.debugging = false;
    s.Check(r, verb);
    // A build that ran to its end succeeds as a call; its outcome is in
    // the error record.
    ErrorRecord rec = s.LastError();
    const long errors = counts.ErrorCount(), warnings = counts.WarningCount();
    const std::string counts_text = plural(errors, "error") + ", " + plural(warnings, "warning");
    // A wrong target is looked at first, because the callback above cancels such a build itself;
    // then an interruption, and only then a cancel of unknown origin, which is reported with its
    // record.
    if (rec.status == DR_STATUS_BUILD_CANCELLED) {
        if (target && !built_target.empty() && built_target != *target)
            s.Fail("the IDE builds target '" + built_target + "', not '" + *target +
                   "': the active target is the project's first, and DRWIRE cannot choose another");
        if (s.Interrupted())
            throw Failure(s.Interruption(),
                          std::string("the build was cancelled by ") + interruption_cause(s.Interruption()));
        s.Fail("the build was cancelled", rec);
    }
    if (rec.status == DR_STATUS_BUILD_FAILED) s.Fail("the build failed: " + counts_text, rec);
    if (rec.status != DR_STATUS_SUCCESS && rec.status != DR_STATUS_BUILD_OK_WARNING)
        s.Fail("the build ended without a known outcome", rec);
    // A clean leaves nothing built, so the next prepare_project builds again.
    s.built = kind != BuildKind::Clean;
    const char* outcome = kind == BuildKind::Clean                   ? "cleaned"
                          : rec.status == DR_STATUS_BUILD_OK_WARNING ? "warnings"
                                                                     : "ok";
    Fields f{{"outcome", std::string(outcome)}, {"errors", int64_t(errors)}, {"warnings", int64_t(warnings)}};
    if (!built_target.empty()) f.emplace_back("target", built_target);
    out.Result(
        "build",
        kind == BuildKind::Clean ? std::string("clean: done") : "build: " + std::string(outcome) + ", " + counts_text,
        f);
}

void prepare_project(Session& s, const Invocation& inv) {
    // A project loaded by an earlier step of this session counts as given.
    if (inv.project.empty() && s.project.empty()) return;
    // Projects are compared as given, so another spelling of the same path loads it again. A load
    // resets built, which makes the build below follow.
    if (!inv.project.empty() && s.project != inv.project) load_project(s, inv.project);
    if (!s.built) build(s, BuildKind::Build, std::nullopt);
}

void prepare_debugging(Session& s, const Invocation& inv) {
    prepare_project(s, inv);
    if (s.debugging) return;
    int32_t running = 0;
    // Success means that the IDE is debugging, whether the target runs or not.
    int32_t r = RAKO_DBG_STATUS(s.Handle(), &running);
    if (r == RAKO_STATUS_SUCCESS) {
        s.debugging = true;
        return;
    }
    // The one failure expected here is the IDE's answer that it is not debugging. Anything else
    // goes to Check, which throws because r is not a success.
    if (r != RAKO_STATUS_COMMAND_ERROR || s.LastError().status != DR_STATUS_NOT_DEBUGGING)
        s.Check(r, "asking whether the IDE debugs");
    // Old stops go before the debugger is entered, not after, so that a stop reported during entry
    // is kept.
    s.ForgetStops();
    s.Check(with_progress(s, [&] { return RAKO_DBG_ENTER(s.Handle()); }), "entering the debugger");
    s.debugging = true;
    // The target runs to the start of main after the debugger has started;
    // what follows (reads above all) wants it stopped there.
    if (RAKO_DBG_STATUS(s.Handle(), &running) == RAKO_STATUS_SUCCESS && running) s.WaitForStop(kEntryStopWaitMs);
    s.Out().Result("debug", "debugger started", {{"state", std::string("started")}});
}

// The command must return its status rather than throw: on_progress refers to title and step here
// and is cleared only after a normal return.
int32_t with_progress(Session& s, const std::function<int32_t()>& command) {
    Output& out = s.Out();
    std::string title, step;
    // INIT "Flash", TEXT "Erase" and SET with 40 show "Flash", then "Flash: Erase", then the same
    // at 40 percent; -1 is passed where no percentage is known. INIT clears step so that an old
    // one does not appear under a new title.
    s.on_progress = [&](int32_t kind, const std::string& text, int percent) {
        switch (kind) {
            case PRJ_PBAR_INIT:
                title = text;
                step.clear();
                out.Progress(title, -1);
                break;
            case PRJ_PBAR_TEXT:
                step = text;
                out.Progress(title + ": " + step, -1);
                break;
            case PRJ_PBAR_SET:
                out.Progress(step.empty() ? title : title + ": " + step, percent);
                break;
            case PRJ_PBAR_STOP:
                out.EndProgress();
                break;
            default:
                break;
        }
    };
    int32_t r = command();
    s.on_progress = nullptr;
    // Ends the display also when no PRJ_PBAR_STOP came, for example after a failed command.
    out.EndProgress();
    return r;
}

}  // namespace rako::cli
