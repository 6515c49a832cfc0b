// The reading side of a connection: the stream being read, the stage that
// reads land in and the framer. One thread at a time reads: whoever holds
// the read token (the worker, or a command reading its own response). The
// token is a capability the thread-safety analysis follows, so every use
// of what it guards is checked. The reader does no socket calls itself:
// it reads from a ByteSource and hands whole messages to a MessageSink, so
// a test can feed it bytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "RAKO.h"
#include "client/read_token.h"
#include "client/transport.h"
#include "platform/deadline.h"
#include "protocol/frame_reader.h"

namespace rako {

// Where the reader's bytes come from.
class ByteSource {
  public:
    // Up to len bytes into data: how many; 0 at the end of the stream,
    // below 0 on failure, platform::kNothingWaiting when none is there.
    [[nodiscard]] virtual long Receive(unsigned char* data, size_t len) = 0;

  protected:
    ~ByteSource() = default;
};

// A source that can be waited on, for a read that must look at the clock.
class WaitableSource : public ByteSource {
  public:
    // Waits at most timeout_ms for bytes: above 0 when some are there, 0
    // when none came, below 0 on failure.
    [[nodiscard]] virtual int WaitReadable(int32_t timeout_ms) = 0;

  protected:
    ~WaitableSource() = default;
};

// Where whole messages go.
class MessageSink {
  public:
    // One message, in wire order. landed: where the same bytes lie whole in
    // the receive ring, for as long as they are pinned (nullptr: nowhere).
    virtual void Route(const DRWIRE_MSG& msg, const unsigned char* landed) = 0;
    // After each chunk routed: wakes whoever reads what Route filled.
    virtual void Publish() = 0;
    // A response a command's own read framed: true when it was that
    // command's answer (now in its buffer), false when it was dropped.
    [[nodiscard]] virtual bool TakeOwnResponse(const DRWIRE_MSG& msg) = 0;

  protected:
    ~MessageSink() = default;
};

// Socket reads land in a stage of this size and are framed from there.
inline constexpr size_t kReceiveStageSize = 64 * 1024;

class ReceiveRing;

class StreamReader {
  public:
    // Without a ring (or with one that has no memory), every read lands in
    // the reader's own stage.
    explicit StreamReader(ReceiveRing* ring = nullptr);
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    ReadToken& Token() RETURN_CAPABILITY(token_) { return token_; }

    // The stream read from now on (kNoSocket: none); nothing of the one
    // before is kept.
    void ReadFrom(Transport::Stream stream) REQUIRES(token_);
    const Transport::Stream& GetStream() const REQUIRES(token_) { return stream_; }
    // A command's own read found the stream ended or broken.
    bool Ended() const REQUIRES(token_) { return ended_; }
    // A command's read left the worker something to handle: a whole
    // message, bytes behind the response, the end of the stream.
    bool WorkerDue() const REQUIRES(token_);
    // True while part of a message has been received.
    bool MidMessage() const REQUIRES(token_) { return framer_->MidMessage(); }

    // ---- the worker ---------------------------------------------------
    // Routes what a command's own read left, then reads the source until
    // it holds nothing more; false when the stream ended, failed or broke
    // the framing rules.
    [[nodiscard]] bool ReadStep(ByteSource& source, MessageSink& sink) REQUIRES(token_);
    // Frames bytes as they came and routes every whole message; false on a
    // framing error, after which nothing more is framed.
    [[nodiscard]] bool Receive(const unsigned char* data, size_t len, MessageSink& sink) REQUIRES(token_);

    // ---- a command's own read of its response ------------------------
    enum class Own {
        Response,  // the command's answer came first, and was taken
        Other,     // something else came first: left for the worker
        TimedOut,  // the deadline passed, or the read was cancelled
        Ended,     // the stream ended or broke: the worker reports it
    };
    // Reads the source up to its first whole message that is not a
    // response dropped on the way. It waits in slices of slice_ms, and
    // gives up early once cancel (when given) is true.
    [[nodiscard]] Own ReadOwn(WaitableSource& source, MessageSink& sink, platform::SteadyClock::time_point deadline,
                              int32_t slice_ms, const std::atomic<bool>* cancel) REQUIRES(token_);

  private:
    enum class Framed { Response, Other, More, Broken };
    // Frames the staged bytes up to the first whole message.
    [[nodiscard]] Framed FrameOwn(MessageSink& sink) REQUIRES(token_);

    ReadToken token_;
    ReceiveRing* const ring_ PT_GUARDED_BY(token_);
    const std::unique_ptr<wire::FrameReader> framer_ PT_GUARDED_BY(token_);
    const std::unique_ptr<unsigned char[]> stage_ GUARDED_BY(token_);
    // Stage bytes not yet framed: [staged_from_, staged_to_).
    size_t staged_from_ GUARDED_BY(token_) = 0;
    size_t staged_to_ GUARDED_BY(token_) = 0;
    Transport::Stream stream_ GUARDED_BY(token_);
    bool ended_ GUARDED_BY(token_) = false;
};

}  // namespace rako
