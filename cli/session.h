// One connection to the IDE for a whole run of rako (a command, or every
// step of a script): launching or reaching the IDE, the notifications that
// arrive meanwhile, the outcome of each library call, and closing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "RAKO.h"
#include "failure.h"
#include "output.h"

namespace rako::cli {

class MessageData;

struct AgentMessage {
    uint32_t sequence = 0;
    std::string text;
};

struct ConnectOptions {
    std::string ide;  // program to launch; empty: connect to port
    int port = 0;     // 0: a free one (only when launching)
    int32_t mode = RAKO_MODE_NORMAL;
    std::string log_file;
    bool trace = false;
    bool raw = false;
    int launch_timeout_ms = 0;  // a launched IDE not up by then is ended; 0: the library's own limit
};

class Session {
  public:
    explicit Session(Output& out);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Throws Failure with Exit::NoIde when the IDE cannot be launched or reached.
    void Open(const ConnectOptions& options);
    // Closes the connection, which ends a launched IDE. An IDE that rako
    // reached is left with what the session did to it, its debugger
    // included, so that the next invocation goes on from there.
    void Close();
    bool IsOpen() const { return handle_ >= 0; }
    int32_t Handle() const { return handle_; }
    Output& Out() { return out_; }

    // Throws the failure of a library call: what failed, the library's
    // status and error record, and whether the connection was lost.
    void Check(int32_t result, const std::string& what);
    ErrorRecord LastError();
    [[noreturn]] void Fail(const std::string& message, std::optional<ErrorRecord> record = std::nullopt);

    // What this session knows of the IDE.
    std::string project;  // loaded by this session
    bool built = false;   // built by this session since the load
    bool debugging = false;

    // Stop reports (DBG_STOP_EXECUTION with a BPREASON) as they arrive.
    void ForgetStops();
    // The next stop report, or nothing within timeout_ms; throws when the
    // connection is lost or rako is interrupted meanwhile.
    std::optional<BPREASON> WaitForStop(int timeout_ms);

    // The target agent's messages, kept as they arrive while collecting
    // (a run shows them); turning it off drops what was not taken.
    void CollectAgentMessages(bool on);
    std::vector<AgentMessage> TakeAgentMessages();

    // Build output and progress, on the thread that runs the command.
    std::function<void(const std::string&)> on_build_line;
    std::function<void(int32_t kind, const std::string& text, int percent)> on_progress;
    // Marks a build or clean in progress, which the first Ctrl+C cancels.
    void SetBuilding(bool building);
    // Cancels the build in progress, once.
    void CancelBuild();

    // The first interruption (Ctrl+C, SIGTERM, a closed standard output;
    // why is the exit status it stands for): cancels a build, ends an IDE
    // that is still being launched, wakes waits; the step then fails with
    // that exit status.
    void Interrupt(Exit why);
    bool Interrupted() const { return interruption_.load() != 0; }
    Exit Interruption() const { return Exit(interruption_.load()); }
    void ThrowIfInterrupted();
    bool Lost() const { return lost_.load(); }

  private:
    static void RAKO_CALL Notify(uint32_t user, int32_t type, void* data);
    static void RAKO_CALL Log(const char* text, int32_t length);
    void OnNotification(int32_t type, const DRWIRE_MSG* msg);
    void TakeBuildLine(const MessageData& data);
    void TakeProgress(const MessageData& data);
    void TakeMessageBox(const MessageData& data);
    void TakeAgentMessage(const MessageData& data);
    bool WaitForLoss(int timeout_ms);
    // Ends an IDE still being launched: the open then fails at once.
    void EndLaunch();
    // Ends the launch when the IDE is not up within timeout_ms.
    void WatchLaunch(int timeout_ms);

    Output& out_;
    std::atomic<int32_t> handle_{-1};
    bool initialised_ = false;
    bool launched_ = false;

    std::mutex lock_;  // guards what follows and wakes the waits
    std::condition_variable changed_;
    std::deque<BPREASON> stops_;
    bool collecting_agent_messages_ = false;
    std::deque<AgentMessage> agent_messages_;
    std::atomic<bool> lost_{false};
    std::atomic<int> interruption_{0};  // an Exit, 0 while none came
    std::atomic<bool> opening_{false};
    std::atomic<bool> launch_timed_out_{false};
    std::atomic<bool> building_{false};
    std::atomic<bool> cancel_sent_{false};
};

}  // namespace rako::cli
