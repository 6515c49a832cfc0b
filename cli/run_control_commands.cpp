// Run control: debug, run, halt, step, reset. The target's stops arrive as
// reports after the commands that cause them have been answered, so every
// command that moves the target waits for its stop report.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "command_table.h"
#include "names.h"
#include "session_steps.h"
#include "target_output.h"
#include "target_values.h"

namespace rako::cli {

namespace {

constexpr double kDefaultTimeoutS = 10;
constexpr int kHaltWaitMs = 5000;
// How often a running target's serial output is read.
constexpr long long kOutputPollMs = 100;

// Rounds to the nearest millisecond instead of cutting off: 0.0006 s gives 1, while 0.0004 s gives
// 0, which waits for nothing.
int milliseconds(double seconds) { return int(std::lround(seconds * 1000)); }

std::string seconds_text(double s) {
    char buf[32];
    // %g drops needless zeros: 10 gives "10 s" and 2.5 gives "2.5 s".
    std::snprintf(buf, sizeof buf, "%g s", s);
    return buf;
}

constexpr uint32_t kBreakpointReasons = STOPREASON_EXEC | STOPREASON_READ | STOPREASON_HIT_WRITE;

// Why the target stopped, for people; a step's end needs no word.
std::string stop_cause_text(const BPREASON& r) {
    return r.eReason == STOPREASON_UNDEFINED ? "" : ": " + stop_cause(r.eReason);
}

void report_stop(Session& s, const BPREASON& r) {
    SourcePlace place = place_of(s, r.nPC);
    Fields f{{"reason", stop_reason_name(r.eReason)}, {"cause", stop_cause(r.eReason)}};
    add_place(f, place);
    if (r.eReason & kBreakpointReasons) {
        f.emplace_back("breakpoint", int64_t(r.nBpNum));
        f.emplace_back("tick_mark", int64_t(r.nTickMark));
    }
    if (r.eReason & (STOPREASON_READ | STOPREASON_HIT_WRITE)) f.emplace_back("accessed", hex_address(r.nAdr));
    s.Out().Result("stop", "stopped at " + describe(place) + stop_cause_text(r), f);
}

bool target_running(Session& s) {
    int32_t running = 0;
    s.Check(RAKO_DBG_STATUS(s.Handle(), &running), "asking whether the target runs");
    return running != 0;
}

// Runs a command that sets the target going, then waits for its stop.
// The status question first also means that any stop report sent before
// it has arrived already, and is not taken for this command's.
std::optional<BPREASON> move_and_wait(Session& s, const std::function<int32_t()>& command, const std::string& what,
                                      int timeout_ms) {
    s.ForgetStops();
    s.Check(command(), what);
    return s.WaitForStop(timeout_ms);
}

// Stops a running target; its stop report, or none when it was stopped.
std::optional<BPREASON> halt_target(Session& s) {
    if (!target_running(s)) return std::nullopt;
    auto stop = move_and_wait(
        s, [&] { return RAKO_DBG_STOP_EXECUTION(s.Handle()); }, "halting the target", kHaltWaitMs);
    if (!stop) s.Fail("the target did not report its stop after the halt");
    return stop;
}

// FILE:LINE, as opposed to a symbol or an address expression.
bool names_a_line(const std::string& location) {
    const size_t colon = location.rfind(':');
    return colon != std::string::npos && colon > 0 && colon + 1 < location.size() &&
           location.find_first_not_of("0123456789", colon + 1) == std::string::npos;
}

uint32_t create_breakpoint(Session& s, const std::string& location) {
    BKPARM bp;
    std::memset(&bp, 0, sizeof bp);
    if (location.size() + 2 > sizeof bp.szText) s.Fail("the breakpoint location '" + location + "' is too long");
    bp.eType = BRKTYPE_EXEC;
    bp.nCount = 1;
    bp.nExprLen = uint32_t(location.size() + 1);
    bp.nCmdLen = 1;  // no command
    std::memcpy(bp.szText, location.c_str(), location.size() + 1);
    BKRSP rsp;
    std::memset(&rsp, 0, sizeof rsp);
    uint32_t len = sizeof rsp;
    const int32_t r = RAKO_DBG_CREATE_BP(s.Handle(), &bp, uint32_t(sizeof bp), &rsp, &len);
    if (r == RAKO_STATUS_COMMAND_ERROR && names_a_line(location)) {
        // The IDE's answer says only that the place has no address; for a
        // FILE:LINE that means the line holds no code (a blank line, a
        // comment, a declaration) or the file is not in the program.
        ErrorRecord rec = s.LastError();
        if (rec.status == DR_STATUS_BP_BADADDRESS)
            s.Fail("cannot set a breakpoint at '" + location +
                       "': there is no code at that line (or no such file in the program)",
                   rec);
    }
    s.Check(r, "setting a breakpoint at '" + location + "'");
    SourcePlace place = place_of(s, rsp.nAddress);
    Fields f{{"location", location}, {"tick_mark", int64_t(rsp.nTickMark)}};
    add_place(f, place);
    s.Out().Result("breakpoint", "breakpoint at " + describe(place), f);
    return rsp.nTickMark;
}

void run_debug(Session& s, const Invocation& inv) { prepare_debugging(s, inv); }

// Waits for the target's stop, showing what it says meanwhile when there
// is output to show it on.
std::optional<BPREASON> wait_running(Session& s, int timeout_ms, TargetOutput* output) {
    if (!output) return s.WaitForStop(timeout_ms);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto stop = s.WaitForStop(int(std::clamp<long long>(left.count(), 0, kOutputPollMs)));
        if (stop || left.count() <= kOutputPollMs) return stop;
        output->Poll();
    }
}

void run_run(Session& s, const Invocation& inv) {
    prepare_debugging(s, inv);
    std::vector<uint32_t> ours;
    for (const std::string& loc : inv.All("--break")) ours.push_back(create_breakpoint(s, loc));
    const double timeout = inv.Seconds("--timeout", kDefaultTimeoutS);
    // Before the start: the agent's word on it may come ahead of the answer.
    std::optional<TargetOutput> output;
    if (!inv.Flag("--no-output")) output.emplace(s);
    const bool running = target_running(s);
    s.ForgetStops();
    if (!running) s.Check(RAKO_DBG_START_EXECUTION(s.Handle()), "starting the target");
    std::optional<BPREASON> stop = wait_running(s, milliseconds(timeout), output ? &*output : nullptr);
    if (!stop) {
        auto halted = halt_target(s);
        // What the target said up to its stop comes before the stop.
        if (output) output->Finish();
        if (halted) report_stop(s, *halted);
        if (!ours.empty()) s.Fail("the breakpoint was not reached within " + seconds_text(timeout));
        return;
    }
    if (output) output->Finish();
    report_stop(s, *stop);
    if (ours.empty()) return;
    bool at_ours = false;
    for (uint32_t t : ours) at_ours = at_ours || t == stop->nTickMark;
    if (!at_ours) s.Fail("the target stopped before it reached the breakpoint");
}

void run_halt(Session& s, const Invocation& inv) {
    prepare_debugging(s, inv);
    if (auto stop = halt_target(s))
        report_stop(s, *stop);
    else
        s.Out().Result("halt", "the target is stopped already", {{"state", std::string("stopped")}});
}

void check_step(const Invocation& inv) {
    int kinds = inv.Flag("--over") + inv.Flag("--out") + inv.Flag("--instruction");
    if (kinds > 1) throw UsageError("step: choose one of --over, --out and --instruction");
}

void run_step(Session& s, const Invocation& inv) {
    prepare_debugging(s, inv);
    auto step = inv.Flag("--over")          ? &RAKO_DBG_STEP_HLL
                : inv.Flag("--out")         ? &RAKO_DBG_STEP_OUT
                : inv.Flag("--instruction") ? &RAKO_DBG_STEP_INSTRUCTION
                                            : &RAKO_DBG_STEP_INTO;
    const double timeout = inv.Seconds("--timeout", kDefaultTimeoutS);
    for (long n = inv.Count("--count", 1); n > 0; --n) {
        if (target_running(s)) s.Fail("the target is running: halt it first");
        auto stop = move_and_wait(
            s, [&] { return step(s.Handle()); }, "stepping", milliseconds(timeout));
        if (!stop) {
            if (auto halted = halt_target(s)) report_stop(s, *halted);
            s.Fail("the step did not end within " + seconds_text(timeout));
        }
        report_stop(s, *stop);
    }
}

void run_reset(Session& s, const Invocation& inv) {
    prepare_debugging(s, inv);
    s.Check(RAKO_DBG_RESET(s.Handle()), "resetting the target");
    s.Out().Result("reset", "target reset", {{"state", std::string("reset")}});
}

const OptionDef kTimeout{"--timeout", OptionKind::Seconds, "S", "how long to wait for the stop (default 10)"};

}  // namespace

const std::vector<CommandDef>& run_control_commands() {
    static const std::vector<CommandDef> kTable = {
        {"debug",
         "[PROJECT]",
         "enter the debugger: the IDE loads the image into the target",
         ProjectOperand::Optional,
         0,
         0,
         {},
         true,
         nullptr,
         run_debug},
        {"run",
         "[PROJECT]",
         "run the target until it stops: at a breakpoint, or halted when the time is up",
         ProjectOperand::Optional,
         0,
         0,
         {{"--break", OptionKind::Text, "FILE:LINE|SYMBOL", "stop there; fails unless reached in time (repeatable)"},
          kTimeout,
          {"--no-output", OptionKind::Flag, nullptr,
           "do not show what the target writes to its serial channels, nor its agent's messages"}},
         true,
         nullptr,
         run_run},
        {"halt",
         "[PROJECT]",
         "stop the running target and print where",
         ProjectOperand::Optional,
         0,
         0,
         {},
         true,
         nullptr,
         run_halt},
        {"step",
         "[PROJECT]",
         "run one source line, into calls, and print where the target stopped",
         ProjectOperand::Optional,
         0,
         0,
         {{"--over", OptionKind::Flag, nullptr, "step over calls"},
          {"--out", OptionKind::Flag, nullptr, "run until the current function has returned"},
          {"--instruction", OptionKind::Flag, nullptr, "one machine instruction"},
          {"--count", OptionKind::Count, "N", "steps to take (default 1)"},
          kTimeout},
         true,
         check_step,
         run_step},
        {"reset",
         "[PROJECT]",
         "reset the target to its entry point",
         ProjectOperand::Optional,
         0,
         0,
         {},
         true,
         nullptr,
         run_reset},
    };
    return kTable;
}

}  // namespace rako::cli
