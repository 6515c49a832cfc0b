/*
 * Carries one IDE connection from library start to shutdown and translates between the library's C
 * callbacks and the commands' thread. Open starts the library, launches or reaches the IDE and
 * stores the handle; Close undoes whatever part of that was done. Meanwhile notifications go
 * through a global pointer to the session, which queues stops and agent messages under lock_ or
 * hands build lines and progress to the current callbacks. State that a wait looks at is changed
 * under lock_ before changed_ is notified, so a waiter cannot miss it. Interruptions come from
 * other threads and are kept until the session ends.
 */
#include "session.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include <thread>

#include "ide_location.h"
#include "launched_ide.h"
#include "message_data.h"
#include "names.h"
#include "signals.h"

namespace rako::cli {

namespace {

// The library's callbacks carry no pointer; rako has one session.
std::atomic<Session*> g_session{nullptr};

// The longest Check waits for the report of a loss after a call failed without an answer from the
// IDE.
constexpr int kLossNoticeMs = 300;
constexpr int kEndLaunchPauseMs = 10;

}  // namespace

Session::Session(Output& out) : out_(out) { g_session.store(this); }

// Close comes first, so that callbacks arriving while the connection closes still find the
// session.
Session::~Session() {
    Close();
    g_session.store(nullptr);
}

void Session::Open(const ConnectOptions& o) {
    int32_t r = RAKO_Init(0, 0);  // no pool: rako chooses each port itself
    if (r != RAKO_STATUS_SUCCESS) {
        Failure f(Exit::NoIde, "cannot start the library");
        f.library_status = r;
        throw f;
    }
    // Set before the checks below can throw, so that Close shuts the library down after a failed
    // open too.
    initialised_ = true;
    const bool launch = !o.ide.empty();
    if (launch && !path_exists(o.ide)) throw Failure(Exit::NoIde, "cannot launch the IDE: there is no '" + o.ide + "'");
    int32_t port = o.port;
    if (port == 0 && launch) port = free_loopback_port();
    if (port == 0) throw Failure(Exit::NoIde, "no free TCP port on 127.0.0.1 for the IDE");
    out_.Notice(launch ? "launching " + o.ide + " on port " + std::to_string(port)
                       : "connecting to the IDE at 127.0.0.1:" + std::to_string(port));
    int32_t h = -1;
    {
#ifdef _WIN32
        ChildrenIgnoreInterrupts launching;
#endif
        // Set before the look at interruptions: an interruption either is
        // seen here or sees the open (and ends what it launches).
        opening_ = true;
        // opening_ must be false again on each way out of Open: EndLaunch loops on other threads
        // until it is.
        if (Interrupted()) {
            opening_ = false;
            ThrowIfInterrupted();
        }
        std::thread watchdog;
        // The thread refers to o and this, which is sound because it is joined before Open goes on
        // to return or throw.
        if (launch && o.launch_timeout_ms > 0) watchdog = std::thread([this, &o] { WatchLaunch(o.launch_timeout_ms); });
        r = RAKO_OpenConnection("rako", &h, &port, launch ? o.ide.c_str() : nullptr, o.mode, &Session::Notify, 0,
                                o.log_file.empty() ? nullptr : o.log_file.c_str(), 0,
                                o.trace ? &Session::Log : nullptr);
        {
            // Changed under the lock so that WatchLaunch cannot test opening_ as true and then
            // miss the notification, which would leave the join waiting for the whole timeout.
            std::lock_guard<std::mutex> g(lock_);
            opening_ = false;
        }
        changed_.notify_all();
        if (watchdog.joinable()) watchdog.join();
    }
    // Stored before the interruption is looked at: if the open succeeded all the same, Close then
    // has a handle to close.
    if (r == RAKO_STATUS_SUCCESS) handle_ = h;
    if (Interrupted())
        throw Failure(Interruption(), std::string("interrupted by ") + interruption_cause(Interruption()) +
                                          (launch ? " while the IDE was being launched" : " while connecting"));
    // An interruption has been ruled out by now, so it takes precedence over a timeout as the
    // reason given.
    if (r != RAKO_STATUS_SUCCESS && launch_timed_out_) {
        char seconds[32];
        // %g drops trailing zeros: 1500 ms reads "1.5 s" and 60000 ms reads "60 s".
        std::snprintf(seconds, sizeof seconds, "%g s", o.launch_timeout_ms / 1000.0);
        Failure f(Exit::NoIde, "the IDE '" + o.ide + "' did not come up within " + seconds + " (--launch-timeout)");
        f.library_status = r;
        throw f;
    }
    if (r != RAKO_STATUS_SUCCESS) {
        Failure f(Exit::NoIde, launch ? "cannot launch the IDE '" + o.ide + "' on port " + std::to_string(port)
                                      : "cannot connect to an IDE at 127.0.0.1:" + std::to_string(port) +
                                            ": nothing accepts connections there (start the IDE, or give --ide "
                                            "PATH to have rako launch one)");
        f.library_status = r;
        throw f;
    }
    launched_ = launch;
    if (o.trace || !o.log_file.empty()) RAKO_LogControl(h, o.raw ? 1 : 0, 1);
    out_.Notice("connected to the IDE on port " + std::to_string(port));
}

void Session::Close() {
    // The exchange makes a second Close, such as the destructor's after run_steps has closed, find
    // -1 and do nothing.
    int32_t h = handle_.exchange(-1);
    if (h >= 0) {
        out_.Notice(launched_ ? "closing the connection and ending the IDE" : "closing the connection");
        RAKO_CloseConnection(h, 0);
    }
    if (initialised_) {
        RAKO_UnInit();
        initialised_ = false;
    }
}

ErrorRecord Session::LastError() {
    ErrorRecord rec;
    char text[RAKO_ERROR_TEXT_MAX] = {};
    // Without a record from the library the result is an empty one, which callers test with
    // Empty().
    if (RAKO_GetLastError(handle_, &rec.command, &rec.status, text, int32_t(sizeof text)) != RAKO_STATUS_SUCCESS)
        return {};
    rec.detail = text;
    return rec;
}

bool Session::WaitForLoss(int timeout_ms) {
    std::unique_lock<std::mutex> g(lock_);
    return changed_.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return lost_.load(); });
}

// Picks the exit status in order: a lost connection, then an interruption, then plain failure.
// RAKO_STATUS_COMMAND_ERROR means that the IDE answered, so it skips the wait for a loss; another
// failing status may take up to 300 ms longer here. An interruption changes only the exit status
// and keeps the message about the call.
void Session::Check(int32_t result, const std::string& what) {
    if (result == RAKO_STATUS_SUCCESS) return;
    Failure f(Exit::Failed, what + " failed");
    f.library_status = result;
    ErrorRecord rec = LastError();
    if (!rec.Empty()) f.record = rec;
    // A command that ends because the stream ended may return before the
    // library has reported the loss; an answer from the IDE cannot.
    if (result != RAKO_STATUS_COMMAND_ERROR && WaitForLoss(kLossNoticeMs)) {
        f = Failure(Exit::Lost, what + ": lost the connection to the IDE");
        f.library_status = result;
        if (!rec.Empty()) f.record = rec;
    } else if (Interrupted()) {
        f.exit = Interruption();
    }
    throw f;
}

// A known loss turns the failure into Exit::Lost, at which run_steps stops even with keep_going.
void Session::Fail(const std::string& message, std::optional<ErrorRecord> record) {
    Failure f(lost_ ? Exit::Lost : Exit::Failed, message);
    f.record = std::move(record);
    throw f;
}

void Session::ThrowIfInterrupted() {
    if (Interrupted())
        throw Failure(Interruption(), std::string("interrupted by ") + interruption_cause(Interruption()));
}

// Needed before a command whose stop will be awaited; otherwise WaitForStop could return one left
// from earlier.
void Session::ForgetStops() {
    std::lock_guard<std::mutex> g(lock_);
    stops_.clear();
}

std::optional<BPREASON> Session::WaitForStop(int timeout_ms) {
    std::unique_lock<std::mutex> g(lock_);
    changed_.wait_for(g, std::chrono::milliseconds(timeout_ms),
                      [&] { return !stops_.empty() || lost_ || Interrupted(); });
    // A queued stop is delivered, oldest first, even if the connection was lost or rako
    // interrupted since; the next call with an empty queue throws.
    if (!stops_.empty()) {
        BPREASON r = stops_.front();
        stops_.pop_front();
        return r;
    }
    if (lost_) throw Failure(Exit::Lost, "lost the connection to the IDE");
    ThrowIfInterrupted();
    return std::nullopt;
}

void Session::SetBuilding(bool building) {
    // Cleared before building_ is set: in the other order an interruption between the two lines
    // could send a cancel, have its mark wiped and send a second.
    cancel_sent_ = false;
    building_ = building;
}

void Session::CancelBuild() {
    int32_t h = handle_;
    // Once per build: the IDE answers a cancel without a running build
    // with a response that nobody asked for.
    if (h < 0 || cancel_sent_.exchange(true)) return;
    out_.Notice("cancelling the build");
    RAKO_PRJ_BUILD_CANCEL(h);
}

// Runs on the thread that noticed the interruption, not necessarily the one running the step. Zero
// stands for no interruption, so why must not be zero; later calls return without effect.
void Session::Interrupt(Exit why) {
    {
        std::lock_guard<std::mutex> g(lock_);
        int none = 0;
        if (!interruption_.compare_exchange_strong(none, int(why))) return;
    }
    changed_.notify_all();
    if (building_) CancelBuild();
    // An IDE that does not come up would hold the open for seconds.
    EndLaunch();
}

void Session::EndLaunch() {
    // Until the open returns, as the IDE may have been started just after
    // the first look.
    while (opening_) {
        end_launched_ide();
        std::this_thread::sleep_for(std::chrono::milliseconds(kEndLaunchPauseMs));
    }
}

// Returns without ending anything when the open finished or an interruption came, as Interrupt
// calls EndLaunch itself. The inner block releases lock_ before EndLaunch: Open needs that lock to
// clear opening_, and EndLaunch waits for just that.
void Session::WatchLaunch(int timeout_ms) {
    {
        std::unique_lock<std::mutex> g(lock_);
        if (changed_.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return !opening_ || Interrupted(); }))
            return;
        launch_timed_out_ = true;
    }
    EndLaunch();
}

void RAKO_CALL Session::Notify(uint32_t, int32_t type, void* data) {
    if (Session* s = g_session.load()) s->OnNotification(type, static_cast<const DRWIRE_MSG*>(data));
}

void RAKO_CALL Session::Log(const char* text, int32_t length) {
    if (Session* s = g_session.load()) s->out_.TraceLine(text, length);
}

// A disconnect is handled without touching msg. For the asynchronous messages each size check
// comes before the words it covers are read, and what matches no known form is dropped.
void Session::OnNotification(int32_t type, const DRWIRE_MSG* msg) {
    switch (type) {
        case RAKO_CB_DISCONNECTED: {
            {
                std::lock_guard<std::mutex> g(lock_);
                lost_ = true;
            }
            changed_.notify_all();
            return;
        }
        case RAKO_CB_BUILD_OUTPUT:
            TakeBuildLine(MessageData(*msg));
            return;
        case RAKO_CB_PBAR:
            TakeProgress(MessageData(*msg));
            return;
        case RAKO_CB_ASYNC_MSG:
            break;
        default:
            return;
    }
    const MessageData data(*msg);
    if (msg->nCode == VNT_MESSAGE) {
        TakeAgentMessage(data);
        return;
    }
    if (msg->nCode == ASYNC_MSG && data.Size() >= DRWIRE_PREFIX_SIZE && data.Word(0) == DR_MSGBOX_MSG) {
        TakeMessageBox(data);
        return;
    }
    // Every stop of the target is reported so, also the end of a step.
    if (msg->nCode != ASYNC_MSG || data.Size() < DRWIRE_PREFIX_SIZE + sizeof(BPREASON)) return;
    if (data.Word(0) != DBG_STOP_EXECUTION || data.Word(4) != DR_STATUS_SUCCESS) return;
    BPREASON reason;
    // Copied rather than cast, since the bytes need not be aligned for a BPREASON.
    std::memcpy(&reason, data.Bytes() + DRWIRE_PREFIX_SIZE, sizeof reason);
    {
        std::lock_guard<std::mutex> g(lock_);
        stops_.push_back(reason);
    }
    changed_.notify_all();
}

void Session::TakeBuildLine(const MessageData& data) {
    // A Ctrl+C that came before the build had begun found nothing to cancel.
    if (Interrupted() && building_) CancelBuild();
    if (data.Size() < 8 || !on_build_line) return;
    // The text starts at byte 8 and its length is in the word at 0. Line ends are stripped next,
    // so "a.c\r\n" is passed on as "a.c".
    std::string line = data.Text(8, data.Word(0));
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    on_build_line(line);
}

// The IDE's message boxes (a licence that ran out, a tool that is missing)
// say what the command's own result may not: shown as they come.
void Session::TakeMessageBox(const MessageData& data) {
    constexpr size_t kLengthAt = 16, kTextAt = 20;
    if (data.Size() < kTextAt) return;
    // Read as signed, so 0xFFFFFFFF becomes -1 and takes the limit DRWIRE_MAX_DATA instead of a
    // huge length.
    const int32_t length = int32_t(data.Word(kLengthAt));
    // A negative length means up to the zero byte.
    const std::string text = data.Text(kTextAt, length < 0 ? DRWIRE_MAX_DATA : size_t(length));
    out_.MessageBox(text, remote_status_name(data.Word(4)));
}

void Session::TakeProgress(const MessageData& data) {
    // The fixed part is 20 bytes: kind at 0, percentage at 8, text length at 16, with the text
    // behind it.
    if (data.Size() < 20 || !on_progress) return;
    on_progress(int32_t(data.Word(0)), data.Text(20, data.Word(16)), int(data.Word(8)));
}

void Session::TakeAgentMessage(const MessageData& data) {
    std::lock_guard<std::mutex> g(lock_);
    if (collecting_agent_messages_) agent_messages_.push_back({agent_message_sequence(data), agent_message_text(data)});
}

void Session::CollectAgentMessages(bool on) {
    std::lock_guard<std::mutex> g(lock_);
    collecting_agent_messages_ = on;
    if (!on) agent_messages_.clear();
}

// Copying and clearing under one lock keeps a message that arrives meanwhile from being dropped or
// delivered twice.
std::vector<AgentMessage> Session::TakeAgentMessages() {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<AgentMessage> taken(agent_messages_.begin(), agent_messages_.end());
    agent_messages_.clear();
    return taken;
}

}  // namespace rako::cli
