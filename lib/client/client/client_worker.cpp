// The worker thread: the socket's reader whenever no command reads its own
// response. It frames the stream, hands each response it reads to the
// waiting command and routes every notification.
#include <cstring>

#include "client/callback_scope.h"
#include "client/client.h"
#include "protocol/wire.h"

namespace rako {

namespace {

constexpr uint32_t kIdleWaitMs = 100;

// The connection whose worker the calling thread is, if any.
thread_local CDr3Client* t_worker_of = nullptr;

bool is_notification(uint32_t code) {
    switch (code) {
#define RAKO_NOTIFICATION_CASE_(name, value, notification) \
  case value:                                              \
    return notification;
        RAKO_MESSAGE_MAP(RAKO_NOTIFICATION_CASE_)
#undef RAKO_NOTIFICATION_CASE_
    }
    return false;
}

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
    watch_.wake();
}

void CDr3Client::WorkerMain() {
    t_worker_of = this;
    worker_id_.store(platform::current_thread_id(), std::memory_order_release);
    worker_started_.release();

    bool switch_due = false;  // a connect has posted a new stream
    for (;;) {
        int32_t value = 0;
        bool idle = read_stream_.socket == platform::kNoSocket && !switch_due;
        if (worker_signal_.Wait(idle ? int32_t(kIdleWaitMs) : 0, value)) {
            if (value == kWorkerStop) break;
            if (value == kWorkerStartReading) switch_due = true;
            continue;
        }
        if (idle) continue;

        // A command that holds the token reads its own response; this
        // thread sleeps until it lets go (or a signal comes), never spins.
        if (read_token_.ClaimForWorker() == ReadToken::Claim::Parked) {
            watch_.wait_for_wake(-1);
            continue;
        }
        if (switch_due) {
            switch_due = false;
            SwitchStream();
        }
        bool ended = read_stream_.socket != platform::kNoSocket && !ReadStep();
        // If a connect or disconnect replaced the stream that ended, the end
        // was expected; otherwise the connection is lost.
        bool replaced = false;
        if (ended) {
            replaced = !transport_.is_current(read_stream_);
            ReadFrom({});
            transport_.CloseRetired();
        }
        bool reading = read_stream_.socket != platform::kNoSocket;
        read_token_.ReleaseByWorker();
        if (ended && !replaced) OnConnectionLost();
        // Whoever needs this thread back (a connect, a disconnect, the
        // destruction, a command letting go of the token) wakes the wait or
        // shuts the socket down, which ends it.
        if (reading) watch_.wait(-1);
    }
}

void CDr3Client::SwitchStream() {
    // Two connects in a row post twice: the stream taken up at the first
    // may already have been read, by this thread or a command, and what it
    // left staged must not be dropped.
    if (transport_.is_current(read_stream_)) return;
    ReadFrom({});
    transport_.CloseRetired();
    ReadFrom(transport_.current_stream());
}

void CDr3Client::ReadFrom(Transport::Stream stream) {
    watch_.watch(stream.socket);
    read_stream_ = stream;
    reader_->reset();
    staged_from_ = staged_to_ = 0;
    read_ended_ = false;
}

bool CDr3Client::ReadStep() {
    // First what a command's own read left: a whole message that was not
    // its response, and the bytes behind its response.
    if (reader_->state() == wire::FrameReader::State::Complete) {
        Route(reader_->message());
        reader_->next();
        PublishRouted();
    }
    if (staged_to_ > staged_from_) {
        size_t from = staged_from_, to = staged_to_;
        staged_from_ = staged_to_ = 0;
        if (!Receive(stage_.get() + from, to - from)) return false;
    }
    if (read_ended_) return false;
    for (;;) {
        long n = watch_.receive(stage_.get(), kReceiveStageSize);
        if (n == platform::kNothingWaiting) return true;
        if (n <= 0) return false;
        unproven_restart_ = false;
        if (!Receive(stage_.get(), size_t(n))) return false;
        // A read that did not fill the stage emptied the socket; the wait
        // tells when more comes.
        if (size_t(n) < kReceiveStageSize) return true;
    }
}

bool CDr3Client::Receive(const unsigned char* data, size_t len) {
    bool framed = true;
    while (framed && len > 0) {
        // A response is only copied to its waiting command: from where it
        // lies, it is copied once instead of twice (a memory read's answer
        // is 32 KB). Notifications are framed into the reader's own buffer,
        // which a host callback may write to.
        const DRWIRE_MSG* whole = reader_->whole_at(data, len);
        if (whole && whole->nCode == CMD_RESPONSE) {
            Route(*whole);
            data += whole->nTotalLen;
            len -= whole->nTotalLen;
            continue;
        }
        size_t used = reader_->feed(data, len);
        data += used;
        len -= used;
        switch (reader_->state()) {
            case wire::FrameReader::State::Complete:
                Route(reader_->message());
                reader_->next();
                break;
            case wire::FrameReader::State::Error:
                // A length outside the protocol's limits: nothing after it can
                // be framed, so the stream is treated as lost.
                framed = false;
                break;
            case wire::FrameReader::State::Partial:
                break;
        }
    }
    PublishRouted();
    return framed;
}

void CDr3Client::PublishRouted() {
    completion_queue().Publish();
    for (int i = 0; i < 3; ++i) async_queue(i).Publish();
}

bool CDr3Client::IsAwaited(uint32_t kind) const {
    if (!completions_open_.load(std::memory_order_acquire)) return false;
    int n = awaited_count_.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (awaited_[i].load(std::memory_order_relaxed) == kind) return true;
    return false;
}

void CDr3Client::PutCompletion(const DRWIRE_MSG& msg, uint32_t kind) {
    // The command takes messages as fast as it handles them; the wait ends
    // as soon as it has taken one, or when it no longer awaits this kind
    // (it ended, or the connection is being destroyed).
    while (completion_queue().Put(msg, kCompletionRoomCheckMs, CDr3MsgQueue::Wake::Batched) == RAKO_STATUS_TIMEOUT) {
        if (!IsAwaited(kind)) return;
    }
}

void CDr3Client::Notify(int32_t type, void* data) {
    if (!notify_) return;
    // Build output and progress are reported by the command itself, on its
    // own thread and under the connection lock.
    const bool in_command = type == RAKO_CB_BUILD_OUTPUT || type == RAKO_CB_PBAR;
    CallbackScope scope(in_command ? CallbackKind::Command : CallbackKind::Notification);
    notify_(user_value_, type, data);
}

void CDr3Client::Route(const DRWIRE_MSG& msg) {
    constexpr auto kBatched = CDr3MsgQueue::Wake::Batched;
    if (is_notification(msg.nCode)) {
        LogMessage(msg.nCode == VNT_MESSAGE ? LogDirection::Vantor : LogDirection::Notification, msg);
        uint32_t first_word = wire::command_word(msg);
        uint32_t kind = msg.nCode == ASYNC_MSG ? first_word : msg.nCode;
        if (IsAwaited(kind)) PutCompletion(msg, kind);
        if (notify_) {
            Notify(RAKO_CB_ASYNC_MSG, const_cast<DRWIRE_MSG*>(&msg));
        } else {
            if (first_word != DBG_WAKE && first_word != DBG_SLEEP) async_queue(0).Put(msg, 0, kBatched);
            async_queue(1).Put(msg, 0, kBatched);
            async_queue(2).Put(msg, 0, kBatched);
        }
        return;
    }
    if (msg.nCode == CMD_RESPONSE && DeliverResponse(msg) == Exchange::Delivery::Copied) exchange_.Announce();
}

Exchange::Delivery CDr3Client::DeliverResponse(const DRWIRE_MSG& msg) {
    const Exchange::Delivery d = exchange_.Deliver(msg);
    if (d == Exchange::Delivery::Owed) LogMessage(LogDirection::Response, msg);
    return d;
}

}  // namespace rako
