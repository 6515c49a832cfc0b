// The worker thread: the socket's reader whenever no command reads its own
// response. The reader frames what it reads, the router takes every whole
// message; the worker reports a loss and makes the one restart.
#include "client/client.h"
#include "client/socket_sources.h"

namespace rako {

namespace {

constexpr uint32_t kIdleWaitMs = 100;

// The connection whose worker the calling thread is, if any.
thread_local CDr3Client* t_worker_of = nullptr;

}  // namespace

bool CDr3Client::OnWorkerThread() { return t_worker_of != nullptr; }

CDr3Client::CalloutMark::CalloutMark(CDr3Client& target) : from_(t_worker_of) {
    if (!from_) return;
    // Raised before the target's is read, as the target's worker does the
    // other way round: of two that cross, at least one sees the other.
    from_->calling_out_.fetch_add(1);
    refused_ = target.calling_out_.load() > 0;
}

CDr3Client::CalloutMark& CDr3Client::CalloutMark::operator=(CalloutMark&& other) noexcept {
    if (this != &other) {
        if (from_) from_->calling_out_.fetch_sub(1);
        from_ = other.from_;
        refused_ = other.refused_;
        other.from_ = nullptr;
    }
    return *this;
}

CDr3Client::CalloutMark::~CalloutMark() {
    if (from_) from_->calling_out_.fetch_sub(1);
}

void CDr3Client::PostWorker(int32_t value) {
    worker_signal_.Post(value);
    watch_.Wake();
}

void CDr3Client::WorkerMain() {
    t_worker_of = this;
    worker_id_.store(platform::current_thread_id(), std::memory_order_release);
    worker_started_.Release();

    bool switch_due = false;  // a connect has posted a new stream
    bool reading = false;     // a stream is taken up (only this thread takes one up)
    for (;;) {
        int32_t value = 0;
        bool idle = !reading && !switch_due;
        if (worker_signal_.Wait(idle ? int32_t(kIdleWaitMs) : 0, value)) {
            if (value == kWorkerStop) break;
            if (value == kWorkerStartReading) switch_due = true;
            continue;
        }
        if (idle) continue;

        // A command that holds the token reads its own response; this
        // thread sleeps until it lets go (or a signal comes), never spins.
        if (!reader_.Token().ClaimForWorker()) {
            watch_.WaitForWake(-1);
            continue;
        }
        if (switch_due) {
            switch_due = false;
            SwitchStream();
        }
        const bool lost = WorkerRead();
        reading = reader_.GetStream().socket != platform::kNoSocket;
        reader_.Token().ReleaseByWorker();
        if (lost) OnConnectionLost();
        // Whoever needs this thread back (a connect, a disconnect, the
        // destruction, a command letting go of the token) wakes the wait or
        // shuts the socket down, which ends it.
        if (reading) watch_.Wait(-1);
    }
}

bool CDr3Client::WorkerRead() {
    if (reader_.GetStream().socket == platform::kNoSocket) return false;
    WatchSource source(watch_, unproven_restart_);
    if (reader_.ReadStep(source, router_)) return false;
    // If a connect or disconnect replaced the stream that ended, the end
    // was expected; otherwise the connection is lost.
    const bool replaced = !transport_.IsCurrent(reader_.GetStream());
    ReadFrom({});
    transport_.CloseRetired();
    return !replaced;
}

void CDr3Client::SwitchStream() {
    // Two connects in a row post twice: the stream taken up at the first
    // may already have been read, by this thread or a command, and what it
    // left staged must not be dropped.
    if (transport_.IsCurrent(reader_.GetStream())) return;
    ReadFrom({});
    transport_.CloseRetired();
    ReadFrom(transport_.CurrentStream());
}

void CDr3Client::ReadFrom(Transport::Stream stream) {
    watch_.Watch(stream.socket);
    reader_.ReadFrom(stream);
}

}  // namespace rako
