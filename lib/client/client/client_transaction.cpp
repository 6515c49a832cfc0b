// One command exchange: send, wait for the one response, check it, copy the
// answer. Plus the pieces complex commands are built from.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "client/client.h"
#include "protocol/wire.h"

namespace rako {

namespace {

// Put into the completion queue when the stream ends under a complex
// command. No message from the IDE can carry this code there: the worker
// diverts only awaited notification kinds.
constexpr DRWIRE_MSG kStreamEnded{DRWIRE_HEADER_SIZE, NULL_CMD, 0, 0, 0, 0, 0, {}};

}  // namespace

int32_t CDr3Client::SendAndWait(DRWIRE_MSG* msg) {
    if (!msg) return RAKO_STATUS_INVALID_PARAM;
    // The header decides how much is sent; it must describe a message the
    // buffer can hold.
    if (msg->nTotalLen < wire::kHeaderSize || msg->nTotalLen > wire::kMaxMessage) return RAKO_STATUS_INVALID_PARAM;
    LockGuard g(lock_);
    const uint32_t code = msg->nCode;
    // One time-out for the whole exchange, the wait for an owed answer
    // included.
    const auto deadline = platform::SteadyClock::now() + std::chrono::milliseconds(kResponseTimeoutMs);
    if (const int32_t r = AwaitOwedAnswer(code, deadline - std::chrono::milliseconds(kResponseTimeoutMs / 2));
        r != RAKO_STATUS_SUCCESS)
        return r;
    LogMessage(LogDirection::Sent, *msg);
    UniqueLock sending(send_lock_);
    {
        LockGuard pg(pending_lock_);
        // A close has begun: only the disconnect's own exchanges still go out.
        if (ending_ && !disconnecting_) return RAKO_STATUS_FAILED;
        response_signal_.Clear();
        pending_ = msg;
        armed_ = false;
        stashed_ = false;
        host_exchange_ = !disconnecting_;
        owed_.Sent(code, true, platform::SteadyClock::now());
    }
    const platform::Socket s = current_socket();
    const bool own = ClaimOwnRead(s);
    bool sent = Send(s, msg, msg->nTotalLen);
    sending.unlock();
    int32_t value = 0;
    bool signalled = false;
    bool logged = false;
    {
        LockGuard pg(pending_lock_);
        if (stashed_) {
            std::memcpy(msg, stash_.get(), wire::total_size(*stash_));
            stashed_ = false;
            signalled = true;
            value = kResponseCopied;
        } else {
            armed_ = true;
        }
    }
    bool stream_gone = false;
    if (own && sent && !signalled) {
        OwnRead read = ReadOwnResponse(s, msg, deadline);
        if (read == OwnRead::Taken) {
            signalled = logged = true;
            value = kResponseCopied;
        }
        // A close or connect took the stream out of use (its shutdown ended
        // the read): no response can come any more.
        stream_gone = read == OwnRead::Ended && current_socket() != s;
    } else if (own) {
        ReleaseOwnRead();
    }
    if (sent && !signalled && !stream_gone) signalled = response_signal_.Wait(platform::ms_until(deadline), value);
    bool post_due = false;
    {
        // Withdrawn under the same lock the worker copies under: a response
        // that arrives from now on is this request's owed answer, dropped
        // when it comes, never taken by the next command.
        LockGuard pg(pending_lock_);
        // Consumed but not yet posted (the worker posts just after letting
        // go of the lock): that post must be taken here, or the next
        // exchange would take it for its own answer.
        post_due = !signalled && pending_ == nullptr;
        if (pending_) sent ? owed_.GiveUp() : owed_.Withdraw();
        pending_ = nullptr;
        armed_ = false;
    }
    if (post_due) signalled = response_signal_.Wait(-1, value) && sent;
    if (!sent || (stream_gone && !signalled)) return RAKO_STATUS_FAILED;
    if (!signalled) return RAKO_STATUS_TIMEOUT;
    if (value != kResponseCopied) return RAKO_STATUS_FAILED;
    if (!logged) LogMessage(LogDirection::Response, *msg);
    return RAKO_STATUS_SUCCESS;
}

int32_t CDr3Client::AwaitOwedAnswer(uint32_t code, platform::SteadyClock::time_point limit) {
    UniqueLock pg(pending_lock_);
    for (;;) {
        if (ending_ && !disconnecting_) return RAKO_STATUS_FAILED;
        const auto now = platform::SteadyClock::now();
        const auto until = owed_.OwedUntil(code, now);
        if (until <= now) return RAKO_STATUS_SUCCESS;
        if (now >= limit) return RAKO_STATUS_TIMEOUT;
        owed_changed_.wait_until(pg.Native(), std::min(until, limit));
    }
}

bool CDr3Client::SendUnlocked(const DRWIRE_MSG& msg) {
    LogMessage(LogDirection::Sent, msg);
    // In line with the exchange that may be going out: the answer is owed
    // in the order the requests reach the IDE.
    LockGuard sending(send_lock_);
    {
        LockGuard pg(pending_lock_);
        owed_.Sent(msg.nCode, false, platform::SteadyClock::now());
    }
    return Send(current_socket(), &msg, wire::total_size(msg));
}

void CDr3Client::BeginClose() {
    bool post = false;
    {
        LockGuard pg(pending_lock_);
        ending_ = true;
        // The host command waiting for its answer ends as for a loss; the
        // answer, should it come, is owed. The disconnect's own exchange
        // is left alone.
        post = pending_ != nullptr && host_exchange_;
        if (post) {
            pending_ = nullptr;
            owed_.GiveUp();
        }
    }
    owed_changed_.notify_all();
    if (post) response_signal_.Post(kResponseLost);
}

bool CDr3Client::Send(platform::Socket s, const void* data, size_t len) {
    platform::SendResult r = platform::send_within(s, data, len, kResponseTimeoutMs, ending_);
    if (r == platform::SendResult::Sent) return true;
    // The stream is of no further use: a close need not ask it for
    // anything, whether or not the worker has seen its end yet.
    connected_ = false;
    if (r != platform::SendResult::Failed) {
        // Part of the message may be out: nothing more can be framed after
        // it. A socket already replaced is left alone: its descriptor may
        // have been closed and reused.
        LockGuard g(socket_lock_);
        if (socket_ == s) platform::shutdown_socket(s);
    }
    return false;
}

int32_t CDr3Client::ExecCommand(uint32_t code, uint32_t data_len, const void* data, void* answer, uint32_t* answer_len,
                                bool raw, bool quiet) {
    DRWIRE_MSG& t = *transaction_;
    // A request must fit one message.
    if (data_len > wire::kMaxData || (data_len && !data)) return RAKO_STATUS_INVALID_PARAM;
    wire::build(t, code, data_len, data);
    int32_t r = SendAndWait(&t);
    if (r == RAKO_STATUS_TIMEOUT) {
        SetError(code, DR_STATUS_TIMEOUT, "Timed out waiting for a response");
        return r;
    }
    if (r != RAKO_STATUS_SUCCESS) {
        SetError(code, DR_STATUS_FAILED, "RAKO Internal Error");
        return r;
    }
    wire::DataView view(t);
    uint32_t word = view.U32(0);
    if (word != code) {
        SetError(word, DR_STATUS_UNEXPECTED_MSG, "Unexpected message type returned");
        return RAKO_STATUS_FAILED;
    }
    uint32_t status = view.U32(4);
    if (status != 0) {
        if (!quiet) SetRemoteError(word, status, t);
        return RAKO_STATUS_COMMAND_ERROR;
    }
    if (!answer_len) return RAKO_STATUS_SUCCESS;
    wire::DataView payload = raw ? view : view.From(wire::kPrefixSize);
    if (payload.Size() > *answer_len) {
        SetError(word, DR_STATUS_BUFFER_TOO_SMALL, "Return buffer passed too small for result");
        return RAKO_STATUS_BUFFER_TOO_SMALL;
    }
    if (answer) {
        std::memmove(answer, payload.Data(), payload.Size());
        *answer_len = payload.Size();
    }
    return RAKO_STATUS_SUCCESS;
}

void CDr3Client::AwaitCode(uint32_t code) {
    int n = awaited_count_.load(std::memory_order_relaxed);
    if (n == 0) completions_open_.store(false, std::memory_order_release);
    if (n >= kMaxAwaitedCodes) return;
    // The entry is written before the count that covers it is published.
    awaited_[n].store(code, std::memory_order_relaxed);
    awaited_count_.store(n + 1, std::memory_order_release);
}

void CDr3Client::ClearAwaitedCodes() {
    completions_open_.store(false, std::memory_order_release);
    awaited_count_.store(0, std::memory_order_release);
}

int32_t CDr3Client::WaitCompletion(int32_t timeout_ms) {
    // Messages are taken in batches: a build streams thousands, and each
    // visit to the queue's shared state costs cache-line transfers.
    if (!completion_batch_->Next(*transaction_)) {
        int32_t r = completion_queue().GetBatch(0, *completion_batch_);
        if (r == RAKO_STATUS_TIMEOUT) {
            // Caught up with the stream: what the burst queued for the host
            // is published before this thread sleeps.
            PublishHostQueues();
            r = completion_queue().GetBatch(timeout_ms, *completion_batch_);
        }
        if (r != RAKO_STATUS_SUCCESS) return r;
        (void)completion_batch_->Next(*transaction_);  // a batch just taken holds one at least
    }
    if (transaction_->nCode == kStreamEnded.nCode) return RAKO_STATUS_FAILED;
    return RAKO_STATUS_SUCCESS;
}

void CDr3Client::FlushCompletions() {
    completion_batch_->Clear();
    completion_queue().Flush();
}

void CDr3Client::PublishHostQueues() {
    HandOverBuildLines();
    build_queue().Publish();
    progress_queue().Publish();
}

void CDr3Client::AbortWaits() {
    bool post = false;
    {
        LockGuard pg(pending_lock_);
        post = pending_ != nullptr;
        pending_ = nullptr;
        owed_.Clear();
    }
    owed_changed_.notify_all();
    if (post) response_signal_.Post(kResponseLost);
    // Messages that arrived before the end are still taken first.
    while (awaited_count_.load(std::memory_order_acquire) > 0 &&
           completion_queue().Put(kStreamEnded, kCompletionRoomCheckMs) == RAKO_STATUS_TIMEOUT) {
    }
}

}  // namespace rako
