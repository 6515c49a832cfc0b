/*
 * Measures a stream that passes through a reader thread. ReadLoop() cuts received bytes into
 * messages and puts them into handed_, from which ExchangeAndTake() takes them on the calling
 * thread; when relaying, it puts them on into relayed_ for FollowLoop(), which counts them. Each
 * ring has one putter and one taker, so only one thread at a time may call ExchangeAndTake().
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
      reader_(&StreamHandoff::ReadLoop, this),
      follower_(&StreamHandoff::FollowLoop, this) {}

// The reader may be blocked in a receive or on a full ring and the follower on an empty one, so
// the stream and both rings must end before the joins.
StreamHandoff::~StreamHandoff() {
    stream_.Shutdown();
    handed_.Close();
    relayed_.Close();
    reader_.join();
    follower_.join();
}

void StreamHandoff::ReadLoop() {
    for (size_t have = 0;;) {
        long n = stream_.ReceiveSome(stage_.get() + have, kReceiveChunk - have);
        if (n <= 0) break;
        auto hand_over = [this](const unsigned char* m, uint32_t total) { return handed_.Put(m, total, true); };
        long kept = take_whole_messages(stage_.get(), have + size_t(n), MessageRing::kSlotSize, hand_over);
        // Without this, fewer than 100 messages, half the ring, could leave the taker asleep.
        handed_.Publish();
        if (kept < 0) break;
        have = size_t(kept);
    }
    handed_.Close();
}

void StreamHandoff::FollowLoop() {
    while (relayed_.Take(*followed_)) follower_count_.fetch_add(1, std::memory_order_release);
}

void StreamHandoff::ExchangeAndTake(const void* request, size_t request_len, uint64_t messages, bool relay) {
    uint64_t followed_before = follower_count_.load(std::memory_order_acquire);
    uint64_t relayed = 0;
    stream_.Send(request, request_len);
    for (uint64_t i = 0; i < messages; ++i) {
        if (!handed_.Take(*taken_)) throw std::runtime_error("stream handoff ended");
        // Counts only messages the ring accepted; waiting below for a dropped one would never end.
        if (relay && relayed_.Put(taken_.get(), wire::total_size(*taken_), false)) ++relayed;
    }
    if (!relay) return;
    relayed_.Publish();
    while (follower_count_.load(std::memory_order_acquire) - followed_before < relayed) std::this_thread::yield();
}

}  // namespace rako::bench
