#include "client/stream_reader.h"

#include <algorithm>

#include "client/receive_ring.h"
#include "platform/platform.h"

namespace rako {

using State = wire::FrameReader::State;

StreamReader::StreamReader(ReceiveRing* ring)
    : ring_(ring),
      framer_(std::make_unique<wire::FrameReader>()),
      stage_(std::make_unique<unsigned char[]>(kReceiveStageSize)) {}

void StreamReader::ReadFrom(Transport::Stream stream) {
    stream_ = stream;
    framer_->Reset();
    staged_from_ = staged_to_ = 0;
    ended_ = false;
}

bool StreamReader::WorkerDue() const {
    return framer_->GetState() == State::Complete || staged_to_ > staged_from_ || ended_;
}

bool StreamReader::ReadStep(ByteSource& source, MessageSink& sink) {
    // First what a command's own read left: a whole message that was not
    // its response, and the bytes behind its response.
    if (framer_->GetState() == State::Complete) {
        sink.Route(framer_->Message(), nullptr);
        framer_->Next();
        sink.Publish();
    }
    if (staged_to_ > staged_from_) {
        size_t from = staged_from_, to = staged_to_;
        staged_from_ = staged_to_ = 0;
        if (!Receive(stage_.get() + from, to - from, sink)) return false;
    }
    if (ended_) return false;
    for (;;) {
        unsigned char* into = stage_.get();
        size_t room = kReceiveStageSize;
        const bool ringed = ring_ && ring_->Space(kReceiveStageSize, into, room);
        long n = source.Receive(into, room);
        if (n == platform::kNothingWaiting) return true;
        if (n <= 0) return false;
        if (ringed) ring_->Commit(size_t(n));
        if (!Receive(into, size_t(n), sink)) return false;
        // A read that did not fill its room emptied the source; the wait
        // tells when more comes.
        if (size_t(n) < room) return true;
    }
}

bool StreamReader::Receive(const unsigned char* data, size_t len, MessageSink& sink) {
    const bool in_ring = ring_ && ring_->InLatest(data);
    bool framed = true;
    while (framed && len > 0) {
        // A response is only copied to its waiting command: from where it
        // lies, it is copied once instead of twice (a memory read's answer
        // is 32 KB). Notifications are framed into the framer's own buffer,
        // which a host callback may write to.
        const DRWIRE_MSG* whole = framer_->WholeAt(data, len);
        if (whole && whole->nCode == CMD_RESPONSE) {
            sink.Route(*whole, nullptr);
            data += whole->nTotalLen;
            len -= whole->nTotalLen;
            continue;
        }
        const unsigned char* landed = whole && in_ring ? data : nullptr;
        size_t used = framer_->Feed(data, len);
        data += used;
        len -= used;
        switch (framer_->GetState()) {
            case State::Complete:
                sink.Route(framer_->Message(), landed);
                framer_->Next();
                break;
            case State::Error:
                // A length outside the protocol's limits: nothing after it can
                // be framed, so the stream is treated as lost.
                framed = false;
                break;
            case State::Partial:
                break;
        }
    }
    sink.Publish();
    return framed;
}

StreamReader::Own StreamReader::ReadOwn(WaitableSource& source, MessageSink& sink,
                                        platform::SteadyClock::time_point deadline, int32_t slice_ms,
                                        const std::atomic<bool>* cancel) {
    for (;;) {
        Framed f = FrameOwn(sink);
        if (f == Framed::Response) return Own::Response;
        if (f == Framed::Other) return Own::Other;
        long n = -1;
        if (f == Framed::More) {
            // In slices: a cancel that comes meanwhile ends the wait.
            const int32_t left = platform::ms_until(deadline);
            int ready = source.WaitReadable(std::min(left, slice_ms));
            if (ready == 0 && (left <= slice_ms || (cancel && *cancel))) return Own::TimedOut;
            if (ready == 0) continue;
            if (ready > 0) n = source.Receive(stage_.get(), kReceiveStageSize);
            if (n == platform::kNothingWaiting) continue;
        }
        if (n <= 0) {
            ended_ = true;
            return Own::Ended;
        }
        staged_from_ = 0;
        staged_to_ = size_t(n);
    }
}

StreamReader::Framed StreamReader::FrameOwn(MessageSink& sink) {
    for (;;) {
        const State state = framer_->GetState();
        if (state == State::Error) return Framed::Broken;
        // What is not the response is left as it is once its code shows.
        if (framer_->CodeKnown() && framer_->Message().nCode != CMD_RESPONSE) return Framed::Other;
        if (state == State::Complete) {
            // Delivered, or dropped as the worker drops a response nobody
            // waits for (any more): the own answer may be behind it.
            const bool delivered = sink.TakeOwnResponse(framer_->Message());
            framer_->Next();
            if (delivered) return Framed::Response;
            continue;
        }
        if (staged_from_ == staged_to_) return Framed::More;
        const unsigned char* data = stage_.get() + staged_from_;
        const size_t len = staged_to_ - staged_from_;
        // A response that lies whole in the stage is copied from there.
        if (const DRWIRE_MSG* whole = framer_->WholeAt(data, len)) {
            if (whole->nCode != CMD_RESPONSE) return Framed::Other;
            staged_from_ += whole->nTotalLen;
            if (sink.TakeOwnResponse(*whole)) return Framed::Response;
            continue;
        }
        staged_from_ += framer_->Feed(data, len);
    }
}

}  // namespace rako
