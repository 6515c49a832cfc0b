/*
 * Passes a stream through one or two rings between threads. The reader frames the socket's bytes
 * into handed_, the caller takes them out in exchange_and_take and may put them into relayed_, and
 * the follower drains that ring and counts. Closing a ring is what ends the loop that takes from
 * it.
 */
#include "stream_handoff.h"

#include <stdexcept>

#include "protocol/wire.h"
#include "whole_messages.h"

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
    // The shutdown ends a blocked receive and the closes end waits on the rings; without them the
    // joins could wait forever.
    stream_.shutdown();
    handed_.close();
    relayed_.close();
    reader_.join();
    follower_.join();
}

void StreamHandoff::read_loop() {
    for (size_t have = 0;;) {
        long n = stream_.receive_some(stage_.get() + have, kReceiveChunk - have);
        if (n <= 0) break;
        auto hand_over = [this](const unsigned char* m, uint32_t total) { return handed_.put(m, total, true); };
        long kept = take_whole_messages(stage_.get(), have + size_t(n), MessageRing::kSlotSize, hand_over);
        // Published once per receive, after all its whole messages are in the ring.
        handed_.publish();
        if (kept < 0) break;
        have = size_t(kept);
    }
    handed_.close();
}

void StreamHandoff::follow_loop() {
    while (relayed_.take(*followed_)) follower_count_.fetch_add(1, std::memory_order_release);
}

void StreamHandoff::exchange_and_take(const void* request, size_t request_len, uint64_t messages, bool relay) {
    // Taken before anything is relayed, so the difference counts this call's messages only. From
    // 500, with 300 messages of which 20 are dropped, the wait ends at 780. Calls must not
    // overlap, as they share taken_ and this count.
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
