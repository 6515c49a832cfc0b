#include "protocol/frame_reader.h"

#include <cstring>

#include "protocol/wire.h"

namespace rako::wire {

void FrameReader::Reset() {
    have_ = 0;
    want_ = 4;
    state_ = State::Partial;
    // Only the header is cleared: clearing 32 KB per message would cost more
    // than the message.
    std::memset(&msg_, 0, kHeaderSize);
}

void FrameReader::Next() {
    if (state_ == State::Complete) Reset();
}

const DRWIRE_MSG* FrameReader::WholeAt(const void* data, size_t len) const {
    if (state_ != State::Partial || have_ != 0 || len < kMinTotalLength) return nullptr;
    uint32_t total = load_u32(data);
    if (!WithinLimits(total) || total > len) return nullptr;
    return static_cast<const DRWIRE_MSG*>(data);
}

size_t FrameReader::Feed(const void* data, size_t len) {
    if (state_ != State::Partial || len == 0) return 0;
    auto* dst = reinterpret_cast<unsigned char*>(&msg_);
    const auto* src = static_cast<const unsigned char*>(data);
    size_t used = 0;
    // A message that begins here with its length is sized at once and
    // copied in one piece, not its length first and the rest after (a
    // length outside the limits is left to the loop, which reports it).
    if (have_ == 0 && len >= 4) {
        uint32_t total = load_u32(src);
        if (WithinLimits(total)) want_ = total;
    }
    while (used < len && state_ == State::Partial) {
        size_t take = want_ - have_;
        if (take > len - used) take = len - used;
        std::memcpy(dst + have_, src + used, take);
        have_ += uint32_t(take);
        used += take;
        if (have_ < want_) break;
        if (want_ == 4) {
            uint32_t total = load_u32(dst);
            if (!WithinLimits(total)) {
                state_ = State::Error;
                break;
            }
            want_ = total;
            // The 4-byte length is itself part of the message; a total of
            // exactly 4 cannot occur because the minimum is 32.
        } else {
            state_ = State::Complete;
        }
    }
    return used;
}

}  // namespace rako::wire
