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
    using Answer = Exchange::Answer;
    LockGuard g(lock_);
    // A close has begun: only the disconnect's own exchanges still go out.
    const bool host = !disconnecting_;
    // One time-out for the whole exchange, the wait for an owed answer
    // included; at least half of it is kept for its own answer, lest that
    // be owed in turn.
    const auto deadline = platform::SteadyClock::now() + std::chrono::milliseconds(kResponseTimeoutMs);
    const auto owed_limit = deadline - std::chrono::milliseconds(kResponseTimeoutMs / 2);
    if (const int32_t r = exchange_.AwaitOwedAnswer(msg->nCode, host, owed_limit); r != RAKO_STATUS_SUCCESS) return r;
    LogMessage(LogDirection::Sent, *msg);
    UniqueLock sending(send_lock_);
    if (!exchange_.Begin(msg, host)) return RAKO_STATUS_FAILED;
    const platform::Socket s = transport_.current();
    const bool own = ClaimOwnRead(s);
    const bool sent = transport_.Send(s, msg, msg->nTotalLen, ending_);
    sending.unlock();
    Answer answer = exchange_.Sent();
    bool logged = false;
    bool stream_gone = false;
    if (own && sent && answer == Answer::None) {
        OwnRead read = ReadOwnResponse(s, msg, deadline);
        if (read == OwnRead::Taken) {
            answer = Answer::Copied;
            logged = true;
        }
        // A close or connect took the stream out of use (its shutdown ended
        // the read): no response can come any more.
        stream_gone = read == OwnRead::Ended && transport_.current() != s;
    } else if (own) {
        ReleaseOwnRead();
    }
    if (sent && answer == Answer::None && !stream_gone) answer = exchange_.Wait(deadline);
    answer = exchange_.End(sent, answer);
    if (!sent || (stream_gone && answer == Answer::None)) return RAKO_STATUS_FAILED;
    if (answer == Answer::None) return RAKO_STATUS_TIMEOUT;
    if (answer == Answer::Lost) return RAKO_STATUS_FAILED;
    if (!logged) LogMessage(LogDirection::Response, *msg);
    return RAKO_STATUS_SUCCESS;
}

bool CDr3Client::SendUnlocked(const DRWIRE_MSG& msg) {
    LogMessage(LogDirection::Sent, msg);
    // In line with the exchange that may be going out: the answer is owed
    // in the order the requests reach the IDE.
    LockGuard sending(send_lock_);
    exchange_.SentUnwaited(msg.nCode);
    return transport_.Send(transport_.current(), &msg, wire::total_size(msg), ending_);
}

void CDr3Client::BeginClose() {
    ending_ = true;
    exchange_.Close();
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
    uint32_t word = view.u32(0);
    if (word != code) {
        SetError(word, DR_STATUS_UNEXPECTED_MSG, "Unexpected message type returned");
        return RAKO_STATUS_FAILED;
    }
    uint32_t status = view.u32(4);
    if (status != 0) {
        if (!quiet) SetRemoteError(word, status, t);
        return RAKO_STATUS_COMMAND_ERROR;
    }
    if (!answer_len) return RAKO_STATUS_SUCCESS;
    wire::DataView payload = raw ? view : view.from(wire::kPrefixSize);
    if (payload.size() > *answer_len) {
        SetError(word, DR_STATUS_BUFFER_TOO_SMALL, "Return buffer passed too small for result");
        return RAKO_STATUS_BUFFER_TOO_SMALL;
    }
    if (answer) {
        std::memmove(answer, payload.data(), payload.size());
        *answer_len = payload.size();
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
    exchange_.StreamEnded();
    // Messages that arrived before the end are still taken first.
    while (awaited_count_.load(std::memory_order_acquire) > 0 &&
           completion_queue().Put(kStreamEnded, kCompletionRoomCheckMs) == RAKO_STATUS_TIMEOUT) {
    }
}

}  // namespace rako
