/*
 * Runs a debug session as one loop over one queue: client requests, IDE messages and the end of
 * the client's stream are taken out singly, so their handlers do not overlap. Handle finds a
 * request's handler in kRoutes and checks the session's state before calling it; Take sorts IDE
 * messages by kind. While the target runs, the wait has a limit, and its expiry fetches serial
 * output. Leaving the loop shuts the connection down.
 */
#include "adapter.h"

#include <chrono>

namespace rako::dap {

namespace {

// How often serial output is fetched while the target runs.
constexpr int kSerialPollMs = 100;

}  // namespace

void InputQueue::Push(Input in) {
    {
        std::lock_guard<std::mutex> g(lock_);
        items_.push_back(std::move(in));
    }
    ready_.notify_one();
}

void InputQueue::PushFront(std::deque<Input> items) {
    if (items.empty()) return;
    {
        std::lock_guard<std::mutex> g(lock_);
        // The batch keeps its own order ahead of what waits: a and b put before c come out as a,
        // b, c.
        items_.insert(items_.begin(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    }
    ready_.notify_one();
}

// A negative timeout waits without limit, so nullopt means that a limited wait ran out. The
// predicate covers spurious wake-ups and items queued before the wait.
std::optional<Input> InputQueue::Pop(int timeout_ms) {
    std::unique_lock<std::mutex> g(lock_);
    auto have = [&] { return !items_.empty(); };
    if (timeout_ms < 0)
        ready_.wait(g, have);
    else if (!ready_.wait_for(g, std::chrono::milliseconds(timeout_ms), have))
        return std::nullopt;
    Input in = std::move(items_.front());
    items_.pop_front();
    return in;
}

// The flag marks requests that need a target: Handle refuses them before a launch or attach and
// after the connection is lost. disconnect and threads go without it, so they reach their handlers
// in both states.
const Adapter::Route Adapter::kRoutes[] = {
    {"initialize", &Adapter::OnInitialize, false},
    {"launch", &Adapter::OnLaunch, false},
    {"attach", &Adapter::OnAttach, false},
    {"configurationDone", &Adapter::OnConfigurationDone, true},
    {"disconnect", &Adapter::OnDisconnect, false},
    {"restart", &Adapter::OnRestart, true},
    {"setBreakpoints", &Adapter::OnSetBreakpoints, true},
    {"setFunctionBreakpoints", &Adapter::OnSetFunctionBreakpoints, true},
    {"setInstructionBreakpoints", &Adapter::OnSetInstructionBreakpoints, true},
    {"setExceptionBreakpoints", &Adapter::OnSetExceptionBreakpoints, true},
    {"dataBreakpointInfo", &Adapter::OnDataBreakpointInfo, true},
    {"setDataBreakpoints", &Adapter::OnSetDataBreakpoints, true},
    {"continue", &Adapter::OnContinue, true},
    {"pause", &Adapter::OnPause, true},
    {"next", &Adapter::OnNext, true},
    {"stepIn", &Adapter::OnStepIn, true},
    {"stepOut", &Adapter::OnStepOut, true},
    {"threads", &Adapter::OnThreads, false},
    {"stackTrace", &Adapter::OnStackTrace, true},
    {"scopes", &Adapter::OnScopes, true},
    {"variables", &Adapter::OnVariables, true},
    {"evaluate", &Adapter::OnEvaluate, true},
    {"setVariable", &Adapter::OnSetVariable, true},
    {"setExpression", &Adapter::OnSetExpression, true},
    {"readMemory", &Adapter::OnReadMemory, true},
    {"writeMemory", &Adapter::OnWriteMemory, true},
};

// The callback just queues the message, so the work on it happens in RunSession, in turn with the
// requests. It holds this, so the adapter must not move while ide_ can call it.
Adapter::Adapter(Channel& channel, std::string traffic_log)
    : channel_(channel),
      traffic_log_(std::move(traffic_log)),
      ide_([this](IdeMessage m) { inputs_.Push(std::move(m)); }) {}

Adapter::~Adapter() { ShutDown(); }

void Adapter::RunSession() {
    while (!done_) {
        // Polling makes sense just while the target runs on a live connection; otherwise -1 waits
        // for the next input, however long that takes.
        std::optional<Input> in = inputs_.Pop(running_ && !lost_ ? kSerialPollMs : -1);
        if (!in) {
            PollSerial();
            continue;
        }
        if (auto* r = std::get_if<Request>(&*in)) {
            Handle(*r);
        } else if (auto* m = std::get_if<IdeMessage>(&*in)) {
            Take(*m);
        } else {
            const auto& end = std::get<ClientEnd>(*in);
            Log(end.reason.empty() ? "the client closed the stream" : "the client's stream ended: " + end.reason);
            break;
        }
    }
    ShutDown();
}

void Adapter::ClientGone() {
    // The build command returns with the cancellation; the session then
    // finds the end of the client's stream.
    if (ide_.IsOpen()) RAKO_PRJ_BUILD_CANCEL(ide_.Handle());
}

void Adapter::Handle(const Request& r) {
    const Route* route = nullptr;
    for (const Route& candidate : kRoutes)
        if (r.command == candidate.command) route = &candidate;
    if (!route) return Fail(r, "unsupported request '" + r.command + "'");
    if (!initialized_ && r.command != "initialize") return Fail(r, "the first request must be 'initialize'");
    if (route->needs_target && lost_) return Fail(r, "the connection to the IDE is lost");
    if (route->needs_target && !target_ready_) return Fail(r, "'" + r.command + "' needs a launch or attach first");
    // An exception turns into a failed response, and the loop goes on with the next input. The
    // catch clauses run from specific to general, since the first match is taken.
    try {
        (this->*route->handler)(r);
    } catch (const RequestError& e) {
        Fail(r, e.what());
    } catch (const Json::exception& e) {
        // Arguments missing or of the wrong type.
        Fail(r, "bad arguments for '" + r.command + "': " + e.what());
    } catch (const std::exception& e) {
        Fail(r, "'" + r.command + "' failed inside the adapter: " + e.what());
    }
}

void Adapter::Take(const IdeMessage& m) {
    if (m.lost) return OnLost();
    switch (m.Kind()) {
        case DBG_STOP_EXECUTION:
            return TakeStop(m);
        case DBG_START_EXECUTION:
            return TakeStart();
        case DBG_CHANGE_BP:
            return TakeBreakpointChange(m);
        case VNT_MESSAGE:
            return TakeAgentMessage(m);
        case DR_MSGBOX_MSG:
            return TakeMessageBox(m);
        default:
            return;  // progress comes through its own callback; the rest is the commands' business
    }
}

void Adapter::Reply(const Request& r, Json body) { channel_.Send(response_to(r, true, {}, std::move(body))); }

void Adapter::Fail(const Request& r, const std::string& message) {
    Log("request " + r.command + " failed: " + message);
    // The text goes out twice, as the response's message and in the error body, where showUser
    // asks the client to display it.
    Json body = {{"error", {{"id", 1}, {"format", message}, {"showUser", true}}}};
    channel_.Send(response_to(r, false, message, std::move(body)));
}

void Adapter::SendEvent(const std::string& name, Json body) { channel_.Send(event(name, std::move(body))); }

void Adapter::Output(const std::string& category, const std::string& text) {
    SendEvent("output", {{"category", category}, {"output", text}});
}

void Adapter::Log(const std::string& text) { channel_.Log().Write("--", text); }

void Adapter::ShutDown() {
    if (!ide_.IsOpen()) return;
    // LeaveAsFound and the log line need their place before Close, while the connection is still
    // open. With no open connection the function has already returned, so the destructor can call
    // it too.
    LeaveAsFound();
    Log(ide_.Launched() ? "closing the connection and ending the IDE" : "closing the connection");
    ide_.Close(false);
}

}  // namespace rako::dap
