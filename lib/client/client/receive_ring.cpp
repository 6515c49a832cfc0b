#include "client/receive_ring.h"

#include <algorithm>
#include <limits>

#include "RAKO.h"
#include "platform/platform.h"
#include "protocol/wire.h"

namespace rako {

ReceiveRing::ReceiveRing() : bytes_(static_cast<unsigned char*>(platform::reserve_pages(kSize))) {}

ReceiveRing::~ReceiveRing() {
    if (bytes_) platform::release_pages(bytes_, kSize);
}

bool ReceiveRing::Space(size_t max, unsigned char*& at, size_t& len) {
    if (!bytes_) return false;
    const uint64_t released = released_.load(std::memory_order_acquire);
    // With nothing pinned left unreleased, the whole ring is free.
    constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();
    const uint64_t limit = released >= pinned_to_ ? kNoLimit : released + kSize;
    size_t place = size_t(written_ % kSize);
    if (kSize - place < kMinReceive) {
        // The tail is too short for a receive: the next one starts the
        // ring over, and the tail is skipped.
        const uint64_t next = written_ + (kSize - place);
        if (limit != kNoLimit && (limit < next || limit - next < kMinReceive)) return false;
        written_ = next;
        place = 0;
    }
    size_t n = std::min(max, kSize - place);
    if (limit != kNoLimit) n = size_t(std::min<uint64_t>(n, limit - written_));
    if (n < kMinReceive) return false;
    at = bytes_ + place;
    len = n;
    return true;
}

void ReceiveRing::Commit(size_t n) {
    latest_pos_ = written_;
    latest_len_ = n;
    written_ += n;
}

const unsigned char* ReceiveRing::MessageAt(uint32_t offset, uint32_t& len) const {
    if (!bytes_ || offset > kSize - DRWIRE_HEADER_SIZE) return nullptr;
    len = wire::load_u32(bytes_ + offset);
    if (len < DRWIRE_HEADER_SIZE || len > DRWIRE_MAX_MSG || len > kSize - offset) return nullptr;
    return bytes_ + offset;
}

void ReceiveRing::Release(uint64_t end) {
    // Only the command releases; a flush may come after a later release.
    if (end > released_.load(std::memory_order_relaxed)) released_.store(end, std::memory_order_release);
}

}  // namespace rako
