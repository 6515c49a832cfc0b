// A ring of short messages between one putting and one taking thread, the
// cheapest hand-over there is: each message is copied in and copied out,
// and a side sleeps on a gate (a futex) only when the ring is empty or full,
// woken by the other only then. Like the library's queues, a burst wakes a
// sleeping taker when it reaches half full or ends (publish()).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "RAKO.h"
#include "platform/platform.h"

namespace rako::bench {

class MessageRing {
  public:
    // Messages of at most this size only.
    static constexpr uint32_t kSlotSize = 256;

    explicit MessageRing(uint64_t slots);

    // Copies a message in. A full ring waits for room (false once closed)
    // or, with wait false, drops the message (false). A message longer
    // than a slot is refused (false).
    bool Put(const void* msg, uint32_t size, bool wait);
    // Wakes a sleeping taker for what was put (after this side's last store).
    void Publish();
    // Copies the next message out, waiting for one; false once closed and empty.
    bool Take(DRWIRE_MSG& dst);
    // Ends every wait, now and later.
    void Close();

  private:
    bool Full(uint64_t written) const { return written - read_.load(std::memory_order_acquire) >= slots_; }
    // Wakes a sleeping putter, after this side's last store.
    void WakePutter();

    const uint64_t slots_;
    std::unique_ptr<unsigned char[]> bytes_;
    // Each side keeps the other's position as it last read it and reads it
    // again only when that says full (or empty): reading it at every
    // message would pull its cache line over from the other core each time.
    alignas(64) std::atomic<uint64_t> written_{0};
    uint64_t seen_read_ = 0;
    alignas(64) std::atomic<uint64_t> read_{0};
    uint64_t seen_written_ = 0;
    alignas(64) std::atomic<bool> taker_asleep_{false};
    alignas(64) std::atomic<bool> putter_asleep_{false};
    std::atomic<bool> closed_{false};
    platform::Gate filled_{false};
    platform::Gate emptied_{false};
};

}  // namespace rako::bench
