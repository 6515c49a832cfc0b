// Run control, and the stop and start reports that follow it. A command
// that moves the target is answered at once; the stop comes as an event.
#include "adapter.h"

#include <cstring>

#include "target_access.h"

namespace rako::dap {

namespace {

constexpr int32_t kThreadId = 1;

bool by_instruction(const Request& r) {
    auto it = r.arguments.find("granularity");
    return it != r.arguments.end() && it->is_string() && *it == "instruction";
}

}  // namespace

void Adapter::StartTarget() {
    RequireNotLost();
    // Counted first: the IDE's report may be handed on before the call returns.
    ++own_starts_;
    pending_ = Pending::Continue;
    const int32_t r = RAKO_DBG_START_EXECUTION(ide_.Handle());
    if (r != RAKO_STATUS_SUCCESS) {
        --own_starts_;
        pending_ = Pending::None;
        ide_.Check(r, "starting the target");
    }
    running_ = true;
}

void Adapter::OnContinue(const Request& r) {
    StartTarget();
    Reply(r, {{"allThreadsContinued", true}});
}

void Adapter::OnPause(const Request& r) {
    RequireNotLost();
    pending_ = Pending::Pause;
    const int32_t result = RAKO_DBG_STOP_EXECUTION(ide_.Handle());
    if (result == RAKO_STATUS_COMMAND_ERROR && ide_.LastStatus() == DR_STATUS_TARGET_STOPPED) {
        // Stopped already: the client hears where, as after any pause.
        pending_ = Pending::None;
        running_ = false;
        Reply(r);
        ReportStopped({"pause", {}, false}, std::nullopt);
        return;
    }
    if (result != RAKO_STATUS_SUCCESS) pending_ = Pending::None;
    ide_.Check(result, "pausing the target");
    Reply(r);
}

void Adapter::Step(const Request& r, int32_t(RAKO_CALL* command)(int32_t), const char* what) {
    // A running target is the IDE's to refuse, in its own words.
    RequireNotLost();
    pending_ = Pending::Step;
    const int32_t result = command(ide_.Handle());
    if (result != RAKO_STATUS_SUCCESS) pending_ = Pending::None;
    ide_.Check(result, what);
    running_ = true;
    Reply(r);
}

void Adapter::OnNext(const Request& r) {
    if (by_instruction(r)) return Step(r, &RAKO_DBG_STEP_INSTRUCTION, "stepping one instruction");
    Step(r, &RAKO_DBG_STEP_HLL, "stepping over");
}

void Adapter::OnStepIn(const Request& r) {
    if (by_instruction(r)) return Step(r, &RAKO_DBG_STEP_INSTRUCTION, "stepping one instruction");
    Step(r, &RAKO_DBG_STEP_INTO, "stepping in");
}

void Adapter::OnStepOut(const Request& r) { Step(r, &RAKO_DBG_STEP_OUT, "stepping out"); }

void Adapter::TakeStart() {
    running_ = true;
    if (own_starts_ > 0) {
        --own_starts_;
        return;
    }
    // Started in the IDE itself.
    pending_ = Pending::None;
    SendEvent("continued", {{"threadId", kThreadId}, {"allThreadsContinued", true}});
}

void Adapter::TakeStop(const IdeMessage& m) {
    if (m.Status() != DR_STATUS_SUCCESS || m.DataLength() < DRWIRE_PREFIX_SIZE + sizeof(BPREASON)) return;
    BPREASON why;
    std::memcpy(&why, m.Data() + DRWIRE_PREFIX_SIZE, sizeof why);
    running_ = false;
    // Output written up to the stop comes before it.
    PollSerial();
    const Pending pending = pending_;
    pending_ = Pending::None;
    if (swallow_stops_) return;
    const uint32_t reason = why.eReason;
    if (reason == STOPREASON_UNDEFINED && (pending == Pending::Continue || pending == Pending::Step)) {
        // A run that ends without a cause: the program returned from its
        // entry function, when nothing is left on the stack.
        bool ended = false;
        try {
            ended = call_stack(ide_).empty();
        } catch (const RequestError&) {
        }
        if (ended) {
            Output("console", "The program has ended.\n");
            SendEvent("terminated");
            return;
        }
    }
    const uint32_t tick = why.nTickMark;
    const StopDescription d = describe_stop(reason, pending, breakpoints_.Find(tick));
    ReportStopped(d, d.at_breakpoint ? std::optional<uint32_t>(tick) : std::nullopt);
}

void Adapter::ReportStopped(const StopDescription& d, std::optional<uint32_t> tick) {
    Json body = {{"reason", d.reason}, {"threadId", kThreadId}, {"allThreadsStopped", true}};
    if (!d.description.empty()) body["description"] = d.description;
    if (d.reason == "exception") body["text"] = d.description;
    if (tick) body["hitBreakpointIds"] = Json::array({*tick});
    SendEvent("stopped", std::move(body));
}

}  // namespace rako::dap
