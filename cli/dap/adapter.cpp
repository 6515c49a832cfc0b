#include "adapter.h"

#include <chrono>

namespace rako::dap {

namespace {

// How often serial output is fetched while the target runs.
constexpr int kSerialPollMs = 100;

}  // namespace

void InputQueue::push(Input in) {
    {
        std::lock_guard<std::mutex> g(lock_);
        items_.push_back(std::move(in));
    }
    ready_.notify_one();
}

void InputQueue::push_front(std::deque<Input> items) {
    if (items.empty()) return;
    {
        std::lock_guard<std::mutex> g(lock_);
        items_.insert(items_.begin(), std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    }
    ready_.notify_one();
}

std::optional<Input> InputQueue::pop(int timeout_ms) {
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

const Adapter::Route Adapter::kRoutes[] = {
    {"initialize", &Adapter::on_initialize, false},
    {"launch", &Adapter::on_launch, false},
    {"attach", &Adapter::on_attach, false},
    {"configurationDone", &Adapter::on_configuration_done, true},
    {"disconnect", &Adapter::on_disconnect, false},
    {"restart", &Adapter::on_restart, true},
    {"setBreakpoints", &Adapter::on_set_breakpoints, true},
    {"setFunctionBreakpoints", &Adapter::on_set_function_breakpoints, true},
    {"setInstructionBreakpoints", &Adapter::on_set_instruction_breakpoints, true},
    {"setExceptionBreakpoints", &Adapter::on_set_exception_breakpoints, true},
    {"dataBreakpointInfo", &Adapter::on_data_breakpoint_info, true},
    {"setDataBreakpoints", &Adapter::on_set_data_breakpoints, true},
    {"continue", &Adapter::on_continue, true},
    {"pause", &Adapter::on_pause, true},
    {"next", &Adapter::on_next, true},
    {"stepIn", &Adapter::on_step_in, true},
    {"stepOut", &Adapter::on_step_out, true},
    {"threads", &Adapter::on_threads, false},
    {"stackTrace", &Adapter::on_stack_trace, true},
    {"scopes", &Adapter::on_scopes, true},
    {"variables", &Adapter::on_variables, true},
    {"evaluate", &Adapter::on_evaluate, true},
    {"setVariable", &Adapter::on_set_variable, true},
    {"setExpression", &Adapter::on_set_expression, true},
    {"readMemory", &Adapter::on_read_memory, true},
    {"writeMemory", &Adapter::on_write_memory, true},
};

Adapter::Adapter(Channel& channel, std::string traffic_log)
    : channel_(channel),
      traffic_log_(std::move(traffic_log)),
      ide_([this](IdeMessage m) { inputs_.push(std::move(m)); }) {}

Adapter::~Adapter() { shut_down(); }

void Adapter::run() {
    while (!done_) {
        std::optional<Input> in = inputs_.pop(running_ && !lost_ ? kSerialPollMs : -1);
        if (!in) {
            poll_serial();
            continue;
        }
        if (auto* r = std::get_if<Request>(&*in)) {
            handle(*r);
        } else if (auto* m = std::get_if<IdeMessage>(&*in)) {
            take(*m);
        } else {
            const auto& end = std::get<ClientEnd>(*in);
            log(end.reason.empty() ? "the client closed the stream" : "the client's stream ended: " + end.reason);
            break;
        }
    }
    shut_down();
}

void Adapter::client_gone() {
    // The build command returns with the cancellation; the session then
    // finds the end of the client's stream.
    if (ide_.is_open()) RAKO_PRJ_BUILD_CANCEL(ide_.handle());
}

void Adapter::handle(const Request& r) {
    const Route* route = nullptr;
    for (const Route& candidate : kRoutes)
        if (r.command == candidate.command) route = &candidate;
    if (!route) return fail(r, "unsupported request '" + r.command + "'");
    if (!initialized_ && r.command != "initialize") return fail(r, "the first request must be 'initialize'");
    if (route->needs_target && lost_) return fail(r, "the connection to the IDE is lost");
    if (route->needs_target && !target_ready_) return fail(r, "'" + r.command + "' needs a launch or attach first");
    try {
        (this->*route->handler)(r);
    } catch (const RequestError& e) {
        fail(r, e.what());
    } catch (const Json::exception& e) {
        // Arguments missing or of the wrong type.
        fail(r, "bad arguments for '" + r.command + "': " + e.what());
    } catch (const std::exception& e) {
        fail(r, "'" + r.command + "' failed inside the adapter: " + e.what());
    }
}

void Adapter::take(const IdeMessage& m) {
    if (m.lost) return on_lost();
    switch (m.kind()) {
        case DBG_STOP_EXECUTION:
            return take_stop(m);
        case DBG_START_EXECUTION:
            return take_start();
        case DBG_CHANGE_BP:
            return take_breakpoint_change(m);
        case VNT_MESSAGE:
            return take_agent_message(m);
        case DR_MSGBOX_MSG:
            return take_message_box(m);
        default:
            return;  // progress comes through its own callback; the rest is the commands' business
    }
}

void Adapter::reply(const Request& r, Json body) { channel_.send(response_to(r, true, {}, std::move(body))); }

void Adapter::fail(const Request& r, const std::string& message) {
    log("request " + r.command + " failed: " + message);
    Json body = {{"error", {{"id", 1}, {"format", message}, {"showUser", true}}}};
    channel_.send(response_to(r, false, message, std::move(body)));
}

void Adapter::send_event(const std::string& name, Json body) { channel_.send(event(name, std::move(body))); }

void Adapter::output(const std::string& category, const std::string& text) {
    send_event("output", {{"category", category}, {"output", text}});
}

void Adapter::log(const std::string& text) { channel_.log().write("--", text); }

void Adapter::shut_down() {
    if (!ide_.is_open()) return;
    leave_as_found();
    log(ide_.launched() ? "closing the connection and ending the IDE" : "closing the connection");
    ide_.close(false);
}

}  // namespace rako::dap
