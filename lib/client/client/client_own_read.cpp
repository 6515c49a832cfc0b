// A command reads its own response. Handing each response over from the
// worker costs a wake-up of another thread per command; instead, the
// command takes the read token and keeps the worker's wait off the socket
// before it sends (so that the worker, woken by the answer, cannot come
// first), and then reads until the first whole message. When that is its
// response, it is taken at once. Anything else (a notification first, the
// worker busy reading, the end of the stream, the deadline) goes back to
// the worker, which routes everything in wire order as it always does.
#include <algorithm>

#include "client/client.h"
#include "protocol/wire.h"

namespace rako {

namespace {
// How often a command reading its own answer looks whether a close began.
constexpr int32_t kOwnReadSliceMs = 50;
}  // namespace

bool CDr3Client::ClaimOwnRead(platform::Socket s) {
    if (platform::SocketWatch::kOthersMayRead && read_token_.ClaimForCommand()) {
        // The worker may not have taken up a new stream yet, or a command
        // before found this one ended: then the worker reads.
        if (read_stream_.socket == s && !read_ended_) {
            watch_.mute();
            return true;
        }
        if (read_token_.ReleaseByCommand()) watch_.wake();
    }
    own_handed_back_.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void CDr3Client::ReleaseOwnRead() {
    watch_.unmute();
    // The worker is woken for what it must handle now: a message it was
    // left, bytes behind the response, the end of the stream.
    const bool worker_due =
        reader_->state() == wire::FrameReader::State::Complete || staged_to_ > staged_from_ || read_ended_;
    if (read_token_.ReleaseByCommand() || worker_due) watch_.wake();
}

CDr3Client::OwnRead CDr3Client::ReadOwnResponse(platform::Socket s, const DRWIRE_MSG* msg,
                                                platform::SteadyClock::time_point deadline) {
    OwnRead outcome = OwnRead::HandedBack;
    for (;;) {
        Framed f = FrameOwn();
        if (f == Framed::Response) {
            // Logged while the token is held: before anything behind it.
            LogMessage(LogDirection::Response, *msg);
            outcome = OwnRead::Taken;
            break;
        }
        if (f == Framed::Other) break;
        long n = -1;
        if (f == Framed::More) {
            // In slices: a close that begins meanwhile ends the wait.
            const int32_t left = platform::ms_until(deadline);
            int ready = platform::wait_readable(s, std::min(left, kOwnReadSliceMs));
            if (ready == 0 && (left <= kOwnReadSliceMs || (ending_ && !disconnecting_))) break;
            if (ready == 0) continue;
            if (ready > 0) n = platform::receive_waiting(s, stage_.get(), kReceiveStageSize);
            if (n == platform::kNothingWaiting) continue;
        }
        if (n <= 0) {
            read_ended_ = true;
            outcome = OwnRead::Ended;
            break;
        }
        unproven_restart_ = false;
        staged_from_ = 0;
        staged_to_ = size_t(n);
    }
    ReleaseOwnRead();
    (outcome == OwnRead::Taken ? own_taken_ : own_handed_back_).fetch_add(1, std::memory_order_relaxed);
    return outcome;
}

CDr3Client::Framed CDr3Client::FrameOwn() {
    using State = wire::FrameReader::State;
    for (;;) {
        const State state = reader_->state();
        if (state == State::Error) return Framed::Broken;
        // What is not the response is left as it is once its code shows.
        if (reader_->code_known() && reader_->message().nCode != CMD_RESPONSE) return Framed::Other;
        if (state == State::Complete) {
            // Delivered, or dropped as the worker drops a response nobody
            // waits for (any more): the own answer may be behind it.
            const bool delivered = DeliverResponse(reader_->message()) == Exchange::Delivery::Copied;
            reader_->next();
            if (delivered) return Framed::Response;
            continue;
        }
        if (staged_from_ == staged_to_) return Framed::More;
        const unsigned char* data = stage_.get() + staged_from_;
        const size_t len = staged_to_ - staged_from_;
        // A response that lies whole in the stage is copied from there.
        if (const DRWIRE_MSG* whole = reader_->whole_at(data, len)) {
            if (whole->nCode != CMD_RESPONSE) return Framed::Other;
            staged_from_ += whole->nTotalLen;
            if (DeliverResponse(*whole) == Exchange::Delivery::Copied) return Framed::Response;
            continue;
        }
        staged_from_ += reader_->feed(data, len);
    }
}

}  // namespace rako
