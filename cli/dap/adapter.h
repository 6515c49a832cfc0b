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
    void Push(Input in);
    // Inputs put aside, taken again before any that came later.
    void PushFront(std::deque<Input> items);
    // The next input, or nothing within timeout_ms (-1: no limit).
    std::optional<Input> Pop(int timeout_ms);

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

    InputQueue& Inputs() { return inputs_; }
    // Runs until the client disconnects or goes; ends what it launched.
    void RunSession();
    // From the thread that reads the client: a client gone mid-request
    // ends a build at once rather than at its end.
    void ClientGone();

  private:
    using Handler = void (Adapter::*)(const Request&);
    struct Route {
        const char* command;
        Handler handler;
        bool needs_target;  // only after launch or attach
    };
    static const Route kRoutes[];

    void Handle(const Request& r);
    void Take(const IdeMessage& m);
    void Reply(const Request& r, Json body = nullptr);
    void Fail(const Request& r, const std::string& message);
    void SendEvent(const std::string& name, Json body = nullptr);
    void Output(const std::string& category, const std::string& text);
    void Log(const std::string& text);
    void ShutDown();

    // Session (adapter_session.cpp)
    void OnInitialize(const Request& r);
    void OnLaunch(const Request& r);
    void OnAttach(const Request& r);
    void OnConfigurationDone(const Request& r);
    void OnDisconnect(const Request& r);
    void OnRestart(const Request& r);
    void OpenIde(const OpenOptions& options);
    void LoadAndBuild(const Json& args);
    void EnterDebugger();
    void EnterDebuggerForAttach(const Json& args);
    void TryDelete(uint32_t tick);
    void RequireNotLost();
    void DrainEntryStops();
    void LeaveAsFound();
    void OnLost();

    // Progress and output (adapter_output.cpp)
    void StartProgress(const std::string& title);
    void UpdateProgress(const std::string& message, std::optional<int> percent);
    void EndProgress(const std::string& message = {});
    void TakeDownloadProgress(uint32_t kind, const std::string& text, uint32_t value);
    void PollSerial();
    void TakeAgentMessage(const IdeMessage& m);
    void TakeMessageBox(const IdeMessage& m);

    // Run control (adapter_run.cpp)
    void OnContinue(const Request& r);
    void OnPause(const Request& r);
    void OnNext(const Request& r);
    void OnStepIn(const Request& r);
    void OnStepOut(const Request& r);
    void StartTarget();
    void Step(const Request& r, int32_t(RAKO_CALL* command)(int32_t), const char* what);
    void TakeStop(const IdeMessage& m);
    void TakeStart();
    void ReportStopped(const StopDescription& d, std::optional<uint32_t> tick);

    // Breakpoints (adapter_breakpoints.cpp)
    void OnSetBreakpoints(const Request& r);
    void OnSetFunctionBreakpoints(const Request& r);
    void OnSetInstructionBreakpoints(const Request& r);
    void OnSetExceptionBreakpoints(const Request& r);
    void OnDataBreakpointInfo(const Request& r);
    void OnSetDataBreakpoints(const Request& r);
    Json PlaceBreakpoints(BreakpointKind kind, const std::string& owner, const Json& wanted);
    void TakeBreakpointChange(const IdeMessage& m);
    Json BreakpointJson(uint32_t tick, uint64_t address, bool verified);

    // Inspection (adapter_inspect.cpp)
    void OnThreads(const Request& r);
    void OnStackTrace(const Request& r);
    void OnScopes(const Request& r);
    void OnVariables(const Request& r);
    void OnEvaluate(const Request& r);
    void OnSetVariable(const Request& r);
    void OnSetExpression(const Request& r);
    void OnReadMemory(const Request& r);
    void OnWriteMemory(const Request& r);
    Json SourceOf(const std::string& ide_file);
    std::string IdePathOf(const std::string& client_path);
    uint64_t AddressOf(const std::string& reference);
    TVAL WriteValue(const std::string& target, const std::string& value);
    std::string Shown(const TVAL& v, bool hex);
    int ClientLine(uint32_t line) const { return int(line) - (lines_from_1_ ? 0 : 1); }
    uint32_t IdeLine(int64_t line) const { return uint32_t(line + (lines_from_1_ ? 0 : 1)); }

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
