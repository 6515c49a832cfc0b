// Creation, connecting, launching the IDE, disconnecting and destruction of
// a connection.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

#include "client/alloc_fault.h"
#include "client/client.h"

namespace rako {

namespace {
constexpr uint32_t kBigQueueSlots = 200;
constexpr uint32_t kSmallQueueSlots = 100;
constexpr Timeout kExitGraceMs{1000};
constexpr Timeout kProcessGraceMs{4000};
constexpr uint32_t kPortCheckMs = 10;
// A restarted connection lost sooner than this without having brought a
// byte never really worked.
constexpr Timeout kRestartGraceMs{1000};

bool port_accepts(int32_t port) {
    platform::Socket probe = platform::connect_loopback(port);
    if (probe == platform::kNoSocket) return false;
    platform::close_socket(probe);
    return true;
}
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
    const uint32_t slots[kQueueCount] = {kBigQueueSlots, kBigQueueSlots,   kBigQueueSlots,
                                         kBigQueueSlots, kSmallQueueSlots, kSmallQueueSlots};
    for (int i = 0; i < kQueueCount; ++i) {
        if (!alloc_fault::allow()) return;  // as if the storage could not be reserved
        // Each queue has one writer at a time: the worker, or the command
        // that holds the connection lock.
        queues_[i] = std::make_unique<CDr3MsgQueue>(slots[i], CDr3MsgQueue::Writers::One);
        if (!queues_[i]->ok()) return;
    }
    transaction_ = std::make_unique<DRWIRE_MSG>();
    completion_batch_ = std::make_unique<MessageBatch>();
    build_lines_ = std::make_unique<MessageBatch>();
    stash_ = std::make_unique<DRWIRE_MSG>();
    // Retiring a socket happens on the worker too, where an allocation must
    // not fail: a few connects' worth of room is kept from the start.
    retired_.reserve(kRetiredSocketsReserved);
    reader_ = std::make_unique<wire::FrameReader>();
    stage_ = std::make_unique<unsigned char[]>(kReceiveStageSize);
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
    for (auto& q : queues_) {
        if (q) q->Close();
    }
    // Ends a receive the worker is blocked in.
    RetireSocket();
    // A worker waiting for room in the completion queue gives up once
    // nothing is awaited.
    ClearAwaitedCodes();
    PostWorker(kWorkerStop);
}

void CDr3Client::Shutdown() {
    LockGuard g(shutdown_lock_);
    Stop();
    if (worker_.joinable()) worker_.join();
    worker_id_.store(0);
    CloseRetiredSockets();
    // A launched IDE is never left behind, whatever state the connection
    // ended in.
    process_.End();
    // Waits for a log callback running on another thread.
    log_.Close();
}

platform::Socket CDr3Client::current_socket() {
    LockGuard g(socket_lock_);
    return socket_;
}

void CDr3Client::RetireSocket() {
    LockGuard g(socket_lock_);
    if (socket_ == platform::kNoSocket) return;
    platform::shutdown_socket(socket_);
    try {
        retired_.push_back(socket_);
    } catch (const std::bad_alloc&) {
        // Beyond the reserved room and out of memory: closed at once rather
        // than leaked or thrown out of the worker.
        platform::close_socket(socket_);
    }
    socket_ = platform::kNoSocket;
}

void CDr3Client::CloseRetiredSockets() {
    LockGuard g(socket_lock_);
    for (platform::Socket s : retired_) platform::close_socket(s);
    retired_.clear();
}

void CDr3Client::FlushAllQueues() {
    const int order[kQueueCount] = {kAsync0, kAsync1, kAsync2, kBuild, kCompletion, kProgress};
    for (int i : order) queues_[i]->Flush();
}

int32_t CDr3Client::Open(int32_t mode, int32_t port, const char* ide_path, RAKO_NOTIFY_CB notify, uint32_t user_value) {
    LockGuard g(lock_);
    if (connected_) return RAKO_STATUS_FAILED;
    port_ = port;
    notify_ = notify;
    user_value_ = user_value;
    mode_ = mode;
    if (mode < 0 || mode >= 2 || port <= 0 || port > 65535) return RAKO_STATUS_INVALID_PARAM;
    if (!ide_path || !*ide_path) {
        auto_launch_ = false;
        return Connect();
    }
    if (!platform::path_exists(ide_path)) return RAKO_STATUS_INVALID_PARAM;
    char line[kMaxCommandLine + 2];
    int n = std::snprintf(line, sizeof line, "\"%s\" -j%d -s%d", ide_path, mode, port);
    if (n < 0 || size_t(n) > kMaxCommandLine) return RAKO_STATUS_INVALID_PARAM;
    command_line_.assign(line, size_t(n));
    ide_path_ = ide_path;
    auto_launch_ = true;
    // An IDE already listening on the port is asked to make room. It may
    // close the stream a moment before it stops listening: the IDE launched
    // next must find the port free.
    if (Connect() == RAKO_STATUS_SUCCESS) {
        Disconnect(true);
        const uint32_t start = platform::tick_ms();
        bool held = true;
        while ((held = port_accepts(port_)) && platform::tick_ms() - start < uint32_t(kExitGraceMs) && !ending_) {
            platform::sleep_ms(kPortCheckMs);
        }
        // A program that ignores GEN_EXIT still holds the port: an IDE
        // launched now could not listen, and commands would go to that
        // program.
        if (held) return RAKO_STATUS_FAILED;
    }
    int32_t r = Launch();
    if (r != RAKO_STATUS_SUCCESS) return r;
    // The IDE takes a second connection; if it refuses it, the open has
    // failed (and the IDE is ended with the connection object).
    return Connect();
}

int32_t CDr3Client::Connect() {
    LockGuard g(lock_);
    RetireSocket();
    platform::Socket s = platform::connect_loopback(port_);
    if (s == platform::kNoSocket) {
        // The old stream is gone either way: the worker goes idle and
        // commands fail at once, as on a closed connection.
        connected_ = false;
        return RAKO_STATUS_FAILED;
    }
    {
        LockGuard sg(socket_lock_);
        socket_ = s;
        ++generation_;
    }
    FlushAllQueues();
    {
        // Nothing asked on an earlier stream is answered on this one.
        LockGuard pg(pending_lock_);
        owed_.Clear();
    }
    owed_changed_.notify_all();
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
    if (!process_.Start(ide_path_, mode_, port_, kIdeReadyTimeoutMs, ending_)) return RAKO_STATUS_FAILED;
    return Connect();
}

int32_t CDr3Client::Disconnect(bool terminate) {
    LockGuard g(lock_);
    if (connected_) {
        closing_ = true;
        // The IDE is given time to go on its own: the waits end as soon as
        // it has closed the stream and its process has ended.
        if (auto_launch_ || terminate) {
            disconnecting_ = true;
            const bool asked = ask_exit_(*this) == RAKO_STATUS_SUCCESS;
            disconnecting_ = false;
            if (asked) stream_ended_.Acquire(kExitGraceMs);
        }
        process_.End(kProcessGraceMs);
        connected_ = false;
    } else {
        // Lost and not restarted: nobody can ask this process to exit any more.
        process_.End();
    }
    RetireSocket();
    return port_;
}

void CDr3Client::OnConnectionLost() {
    connected_ = false;
    stream_ended_.Release();
    if (closing_) return;
    RetireSocket();
    AbortWaits();
    // The host is closing the connection anyway; a failed restart's loss
    // was reported already. A restarted IDE that stayed up beyond the grace
    // worked, quiet or not: its loss is a loss like the first.
    const bool failed_restart =
        unproven_restart_ && platform::SteadyClock::now() - restarted_at_ < std::chrono::milliseconds(kRestartGraceMs);
    if (ending_ || failed_restart) return;
    Notify(RAKO_CB_DISCONNECTED, &handle_);
    if (!auto_launch_) return;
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
