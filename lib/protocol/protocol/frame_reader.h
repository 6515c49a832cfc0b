// Incremental DRWIRE framer. It does no I/O: feed it bytes in any pieces and
// take whole messages. The worker thread, the test IDE, the simulated IDE and
// the fuzzers all frame through this one class.
#pragma once

#include <cstddef>
#include <cstdint>

#include "RAKO.h"

namespace rako::wire {

class FrameReader {
  public:
    // A total length outside these limits is a protocol violation.
    static constexpr uint32_t kMinTotalLength = DRWIRE_HEADER_SIZE;
    static constexpr uint32_t kMaxTotalLength = DRWIRE_MAX_MSG;

    enum class State { Partial, Complete, Error };

    FrameReader() { Reset(); }

    // Consumes bytes up to the end of the current message and returns how
    // many were taken. When GetState() becomes Complete, Message() holds the
    // message until Next() is called; Feed() takes nothing meanwhile. After
    // Error it takes nothing until Reset().
    size_t Feed(const void* data, size_t len);

    // When no message is in progress and data begins with a whole message
    // within the limits, returns it where it lies, for a reader that needs
    // no copy of it; nothing is taken (the caller skips its nTotalLen
    // bytes). Null otherwise.
    const DRWIRE_MSG* WholeAt(const void* data, size_t len) const;

    State GetState() const { return state_; }
    const DRWIRE_MSG& Message() const { return msg_; }
    DRWIRE_MSG& Message() { return msg_; }
    // Starts the next message after a Complete one.
    void Next();
    // Discards any partial message and clears an error.
    void Reset();
    // True while part of a message has been received.
    bool MidMessage() const { return have_ > 0 && state_ == State::Partial; }
    // True once the current message's code is in Message().
    bool CodeKnown() const { return state_ != State::Error && have_ >= kCodeEnd; }

  private:
    static constexpr uint32_t kCodeEnd = 8;  // the total length, then the code
    static bool WithinLimits(uint32_t total) { return total >= kMinTotalLength && total <= kMaxTotalLength; }

    DRWIRE_MSG msg_;
    uint32_t have_ = 0;  // bytes of the current message received so far
    uint32_t want_ = 0;  // total bytes of the current message, once known
    State state_ = State::Partial;
};

}  // namespace rako::wire
