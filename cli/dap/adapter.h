// One debug session with one client: requests in, responses and events
// out, the IDE behind it. Requests and the IDE's notifications are taken
// one at a time on the thread that runs the session, so no request sees a
// half-handled stop and every response leaves before the events it causes.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "breakpoint_book.h"
#include "channel.h"
#include "ide_link.h"
#include "message.h"
#include "stop_reason.h"

namespace rako::dap {

// Why the client's stream ended, or empty while it goes on.
struct ClientEnd {
    std::string reason;  // empty: the client closed the stream
};

using Input = std::variant<Request, IdeMessage, ClientEnd>;

class InputQueue {
  public:
    void push(Input in);
    // Inputs put aside, taken again before any that came later.
    void push_front(std::deque<Input> items);
    // The next input, or nothing within timeout_ms (-1: no limit).
    std::optional<Input> pop(int timeout_ms);

  private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<Input> items_;
};

class Adapter {
  public:
    // traffic_log: the library's own log of the IDE's traffic, or empty.
    Adapter(Channel& channel, std::string traffic_log);
    ~Adapter();

    InputQueue& inputs() { return inputs_; }
    // Runs until the client disconnects or goes; ends what it launched.
    void run();
    // From the thread that reads the client: a client gone mid-request
    // ends a build at once rather than at its end.
    void client_gone();

  private:
    using Handler = void (Adapter::*)(const Request&);
    struct Route {
        const char* command;
        Handler handler;
        bool needs_target;  // only after launch or attach
    };
    static const Route kRoutes[];

    void handle(const Request& r);
    void take(const IdeMessage& m);
    void reply(const Request& r, Json body = nullptr);
    void fail(const Request& r, const std::string& message);
    void send_event(const std::string& name, Json body = nullptr);
    void output(const std::string& category, const std::string& text);
    void log(const std::string& text);
    void shut_down();

    // Session (adapter_session.cpp)
    void on_initialize(const Request& r);
    void on_launch(const Request& r);
    void on_attach(const Request& r);
    void on_configuration_done(const Request& r);
    void on_disconnect(const Request& r);
    void on_restart(const Request& r);
    void open_ide(const OpenOptions& options);
    void load_and_build(const Json& args);
    void enter_debugger();
    void enter_debugger_for_attach(const Json& args);
    void try_delete(uint32_t tick);
    void require_not_lost();
    void drain_entry_stops();
    void leave_as_found();
    void on_lost();

    // Progress and output (adapter_output.cpp)
    void start_progress(const std::string& title);
    void update_progress(const std::string& message, std::optional<int> percent);
    void end_progress(const std::string& message = {});
    void take_download_progress(uint32_t kind, const std::string& text, uint32_t value);
    void poll_serial();
    void take_agent_message(const IdeMessage& m);
    void take_message_box(const IdeMessage& m);

    // Run control (adapter_run.cpp)
    void on_continue(const Request& r);
    void on_pause(const Request& r);
    void on_next(const Request& r);
    void on_step_in(const Request& r);
    void on_step_out(const Request& r);
    void start_target();
    void step(const Request& r, int32_t(RAKO_CALL* command)(int32_t), const char* what);
    void take_stop(const IdeMessage& m);
    void take_start();
    void report_stopped(const StopDescription& d, std::optional<uint32_t> tick);

    // Breakpoints (adapter_breakpoints.cpp)
    void on_set_breakpoints(const Request& r);
    void on_set_function_breakpoints(const Request& r);
    void on_set_instruction_breakpoints(const Request& r);
    void on_set_exception_breakpoints(const Request& r);
    void on_data_breakpoint_info(const Request& r);
    void on_set_data_breakpoints(const Request& r);
    Json place_breakpoints(BreakpointKind kind, const std::string& owner, const Json& wanted);
    void take_breakpoint_change(const IdeMessage& m);
    Json breakpoint_json(uint32_t tick, uint64_t address, bool verified);

    // Inspection (adapter_inspect.cpp)
    void on_threads(const Request& r);
    void on_stack_trace(const Request& r);
    void on_scopes(const Request& r);
    void on_variables(const Request& r);
    void on_evaluate(const Request& r);
    void on_set_variable(const Request& r);
    void on_set_expression(const Request& r);
    void on_read_memory(const Request& r);
    void on_write_memory(const Request& r);
    Json source_of(const std::string& ide_file);
    std::string ide_path_of(const std::string& client_path);
    uint64_t address_of(const std::string& reference);
    TVAL write_value(const std::string& target, const std::string& value);
    std::string shown(const TVAL& v, bool hex);
    int client_line(uint32_t line) const { return int(line) - (lines_from_1_ ? 0 : 1); }
    uint32_t ide_line(int64_t line) const { return uint32_t(line + (lines_from_1_ ? 0 : 1)); }

    Channel& channel_;
    const std::string traffic_log_;
    InputQueue inputs_;
    IdeLink ide_;

    // What the client said at initialize.
    bool initialized_ = false;
    bool lines_from_1_ = true;
    bool columns_from_1_ = true;
    bool client_progress_ = false;

    // The session.
    bool target_ready_ = false;  // debugger entered after launch or attach
    bool launched_ = false;
    bool no_debug_ = false;
    bool stop_on_entry_ = false;
    bool entered_debugger_ = false;  // by this adapter
    bool found_running_ = false;     // attach: the target ran when reached
    bool lost_ = false;
    bool done_ = false;
    std::filesystem::path project_dir_;

    // The target.
    bool running_ = false;
    Pending pending_ = Pending::None;
    int own_starts_ = 0;  // start reports still to come for starts the client asked for
    bool swallow_stops_ = false;
    BreakpointBook breakpoints_;
    std::set<std::string> breakpoint_sources_;
    std::map<std::string, uint32_t> data_sizes_;  // dataId -> access size

    // Progress.
    int progress_number_ = 0;
    std::string progress_id_;

    // Serial channels the IDE refused, not asked again.
    std::map<uint16_t, bool> serial_refused_;
};

}  // namespace rako::dap
