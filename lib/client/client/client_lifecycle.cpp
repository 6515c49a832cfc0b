// Creation, connecting, launching the IDE, disconnecting and destruction of
// a connection.
#include <chrono>
#include <cstring>

#include "client/client.h"

namespace rako {

namespace {
constexpr Timeout kExitGraceMs{1000};
constexpr Timeout kProcessGraceMs{4000};
// A restarted connection lost sooner than this without having brought a
// byte never really worked.
constexpr Timeout kRestartGraceMs{1000};
}  // namespace

CDr3Client::CDr3Client(const char* name, int32_t handle, const char* log_file, bool keep_file, RAKO_LOG_CB log,
                       ExitRequest ask_exit)
    : handle_(handle), ask_exit_(ask_exit) {
    if (name) {
        has_name_ = true;
        std::strncpy(name_text_, name, kMaxNameChars);
        name_text_[kMaxNameChars] = 0;
    }
    uint32_t time_base = platform::tick_ms();
    if (!router_.Ok()) return;
    transaction_ = std::make_unique<DRWIRE_MSG>();
    if (!watch_.Ok()) return;
    log_.Open(log_file, keep_file, log, time_base);
    worker_ = std::thread(&CDr3Client::WorkerMain, this);
    // A command right after the open must not be refused for want of the
    // worker's identity.
    worker_started_.Acquire(-1);
    created_ = true;
}

CDr3Client::~CDr3Client() { Shutdown(); }

void CDr3Client::Stop() {
    BeginClose();
    router_.Close();
    // Ends a receive the worker is blocked in.
    transport_.Retire();
    PostWorker(kWorkerStop);
}

void CDr3Client::Shutdown() {
    LockGuard g(shutdown_lock_);
    Stop();
    if (worker_.joinable()) worker_.join();
    worker_id_.store(0);
    transport_.CloseRetired();
    // A launched IDE is never left behind, whatever state the connection
    // ended in.
    keeper_.End();
    // Waits for a log callback running on another thread.
    log_.Close();
}

int32_t CDr3Client::Open(int32_t mode, int32_t port, const char* ide_path, RAKO_NOTIFY_CB notify, uint32_t user_value) {
    LockGuard g(lock_);
    if (connected_) return RAKO_STATUS_FAILED;
    port_ = port;
    router_.SetNotify(notify, user_value);
    if (mode < 0 || mode >= 2 || port <= 0 || port > 65535) return RAKO_STATUS_INVALID_PARAM;
    if (!ide_path || !*ide_path) {
        keeper_.LaunchNothing();
        return Connect();
    }
    if (const int32_t r = keeper_.LaunchFrom(ide_path, mode, port); r != RAKO_STATUS_SUCCESS) return r;
    // An IDE already listening on the port is asked to make room; the IDE
    // launched next must find the port free. A program that ignores
    // GEN_EXIT still holds it: an IDE launched now could not listen, and
    // commands would go to that program.
    if (Connect() == RAKO_STATUS_SUCCESS) {
        Disconnect(true);
        if (!ProcessKeeper::WaitPortFree(port_, kExitGraceMs, ending_)) return RAKO_STATUS_FAILED;
    }
    int32_t r = Launch();
    if (r != RAKO_STATUS_SUCCESS) return r;
    // The IDE takes a second connection; if it refuses it, the open has
    // failed (and the IDE is ended with the connection object).
    return Connect();
}

int32_t CDr3Client::Connect() {
    LockGuard g(lock_);
    if (!transport_.Connect(port_)) {
        // The old stream is gone either way: the worker goes idle and
        // commands fail at once, as on a closed connection.
        connected_ = false;
        return RAKO_STATUS_FAILED;
    }
    router_.FlushAll();
    exchange_.NewStream();
    stream_ended_.TryAcquire();  // an earlier stream's end
    // A new connection's loss must be reported even when an earlier
    // disconnect marked the old one as closing.
    closing_ = false;
    connected_ = true;
    PostWorker(kWorkerStartReading);
    return RAKO_STATUS_SUCCESS;
}

int32_t CDr3Client::Launch() {
    LockGuard g(lock_);
    if (!keeper_.Launch(port_, ending_)) return RAKO_STATUS_FAILED;
    return Connect();
}

int32_t CDr3Client::Disconnect(bool terminate) {
    LockGuard g(lock_);
    if (connected_) {
        closing_ = true;
        // The IDE is given time to go on its own: the waits end as soon as
        // it has closed the stream and its process has ended.
        if (keeper_.AutoLaunch() || terminate) {
            disconnecting_ = true;
            const bool asked = ask_exit_(*this) == RAKO_STATUS_SUCCESS;
            disconnecting_ = false;
            if (asked) stream_ended_.Acquire(kExitGraceMs);
        }
        keeper_.End(kProcessGraceMs);
        connected_ = false;
    } else {
        // Lost and not restarted: nobody can ask this process to exit any more.
        keeper_.End();
    }
    transport_.Retire();
    return port_;
}

void CDr3Client::OnConnectionLost() {
    connected_ = false;
    stream_ended_.Release();
    if (closing_) return;
    transport_.Retire();
    AbortWaits();
    // The host is closing the connection anyway; a failed restart's loss
    // was reported already. A restarted IDE that stayed up beyond the grace
    // worked, quiet or not: its loss is a loss like the first.
    const bool failed_restart =
        unproven_restart_ && platform::SteadyClock::now() - restarted_at_ < std::chrono::milliseconds(kRestartGraceMs);
    if (ending_ || failed_restart) return;
    Notify(RAKO_CB_DISCONNECTED, &handle_);
    if (!keeper_.AutoLaunch()) return;
    LockGuard g(lock_);
    // A close that began while we waited for the lock wins.
    if (closing_ || connected_ || ending_) return;
    // One restart per loss. If it fails the connection stays lost (the
    // worker idle, commands failing at once) until the host closes it: it
    // is neither reported again nor retried here.
    // Connected once more whether the launch worked or not; what counts is
    // whether a connection stands at the end.
    (void)Launch();
    if (!ending_) (void)Connect();
    unproven_restart_ = connected_.load();
    restarted_at_ = platform::SteadyClock::now();
}

}  // namespace rako
