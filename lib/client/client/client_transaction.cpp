// One command exchange: send, wait for the one response, check it, copy the
// answer. Plus the pieces complex commands are built from.
#include <chrono>
#include <cstring>

#include "client/client.h"
#include "protocol/wire.h"

namespace rako {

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
    send_lock_.lock();
    if (!exchange_.Begin(msg, host)) {
        send_lock_.unlock();
        return RAKO_STATUS_FAILED;
    }
    const platform::Socket s = transport_.Current();
    bool sent = false;
    Answer answer = Answer::None;
    bool logged = false;
    bool stream_gone = false;
    if (ClaimOwnRead(s)) {
        answer = SendRequest(s, *msg, sent);
        if (sent && answer == Answer::None) {
            const StreamReader::Own read = ReadOwnResponse(s, msg, deadline);
            logged = read == StreamReader::Own::Response;
            if (logged) answer = Answer::Copied;
            // A close or connect took the stream out of use (its shutdown
            // ended the read): no response can come any more.
            stream_gone = read == StreamReader::Own::Ended && transport_.Current() != s;
        }
        ReleaseOwnRead();
    } else {
        answer = SendRequest(s, *msg, sent);
    }
    if (sent && answer == Answer::None && !stream_gone) answer = exchange_.Wait(deadline);
    answer = exchange_.End(sent, answer);
    if (!sent || (stream_gone && answer == Answer::None)) return RAKO_STATUS_FAILED;
    if (answer == Answer::None) return RAKO_STATUS_TIMEOUT;
    if (answer == Answer::Lost) return RAKO_STATUS_FAILED;
    if (!logged) LogMessage(LogDirection::Response, *msg);
    return RAKO_STATUS_SUCCESS;
}

Exchange::Answer CDr3Client::SendRequest(platform::Socket s, const DRWIRE_MSG& msg, bool& sent) {
    sent = transport_.Send(s, &msg, msg.nTotalLen, ending_);
    send_lock_.unlock();
    return exchange_.Sent();
}

bool CDr3Client::SendUnlocked(const DRWIRE_MSG& msg) {
    LogMessage(LogDirection::Sent, msg);
    // In line with the exchange that may be going out: the answer is owed
    // in the order the requests reach the IDE.
    LockGuard sending(send_lock_);
    exchange_.SentUnwaited(msg.nCode);
    return transport_.Send(transport_.Current(), &msg, wire::total_size(msg), ending_);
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

void CDr3Client::AbortWaits() {
    exchange_.StreamEnded();
    router_.StreamEnded();
}

}  // namespace rako
