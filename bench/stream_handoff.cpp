#include "stream_handoff.h"

#include <cstring>
#include <stdexcept>

#include "protocol/wire.h"

namespace rako::bench {

namespace {
// The library's completion queue and build-output queue.
constexpr uint64_t kHandedSlots = 200;
constexpr uint64_t kRelayedSlots = 100;
}  // namespace

StreamHandoff::StreamHandoff(int port)
    : stream_(port),
      stage_(std::make_unique_for_overwrite<unsigned char[]>(kReceiveChunk)),
      handed_(kHandedSlots),
      relayed_(kRelayedSlots),
      taken_(std::make_unique<DRWIRE_MSG>()),
      followed_(std::make_unique<DRWIRE_MSG>()),
      reader_(&StreamHandoff::read_loop, this),
      follower_(&StreamHandoff::follow_loop, this) {}

StreamHandoff::~StreamHandoff() {
    stream_.shutdown();
    handed_.close();
    relayed_.close();
    reader_.join();
    follower_.join();
}

void StreamHandoff::read_loop() {
    size_t have = 0;
    for (bool framed = true; framed;) {
        long n = stream_.receive_some(stage_.get() + have, kReceiveChunk - have);
        if (n <= 0) break;
        have += size_t(n);
        size_t at = 0;
        while (framed && have - at >= 4) {
            uint32_t total = wire::load_u32(stage_.get() + at);
            if (total < DRWIRE_HEADER_SIZE || total > MessageRing::kSlotSize) {
                framed = false;
            } else if (have - at >= total) {
                framed = handed_.put(stage_.get() + at, total, true);
                at += total;
            } else {
                break;
            }
        }
        std::memmove(stage_.get(), stage_.get() + at, have - at);
        have -= at;
        handed_.publish();
    }
    handed_.close();
}

void StreamHandoff::follow_loop() {
    while (relayed_.take(*followed_)) follower_count_.fetch_add(1, std::memory_order_release);
}

void StreamHandoff::exchange_and_take(const void* request, size_t request_len, uint64_t messages, bool relay) {
    uint64_t followed_before = follower_count_.load(std::memory_order_acquire);
    uint64_t relayed = 0;
    stream_.send(request, request_len);
    for (uint64_t i = 0; i < messages; ++i) {
        if (!handed_.take(*taken_)) throw std::runtime_error("stream handoff ended");
        if (relay && relayed_.put(taken_.get(), wire::total_size(*taken_), false)) ++relayed;
    }
    if (!relay) return;
    relayed_.publish();
    while (follower_count_.load(std::memory_order_acquire) - followed_before < relayed) std::this_thread::yield();
}

}  // namespace rako::bench
