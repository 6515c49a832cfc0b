/*
 * Passes messages from one putting thread to one taking thread through a fixed array of slots.
 * Put() copies into the slot at written_, Take() out of the one at read_; both positions only
 * grow, and their difference is the fill. Each side raises a flag before it sleeps, so the other
 * releases its gate only when needed. A burst must end with Publish(), since Put() wakes the taker
 * only at half full or before waiting itself.
 */
#include "message_ring.h"

#include <algorithm>
#include <cstring>

#include "protocol/wire.h"

namespace rako::bench {

namespace {
// The taker frees room at this many messages too, not only before it
// sleeps, so that a putter asleep on a full ring is woken early.
constexpr uint64_t kWakePutterEvery = 32;
}  // namespace

MessageRing::MessageRing(uint64_t slots)
    : slots_(slots), bytes_(std::make_unique_for_overwrite<unsigned char[]>(slots * kSlotSize)) {}

void MessageRing::Publish() {
    // Orders the earlier store to written_ before the look at the flag: either the flag is seen
    // here, or the taker's recheck sees the message. Without it both could miss and the taker
    // would sleep on.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (taker_asleep_.load(std::memory_order_relaxed)) filled_.Release();
}

void MessageRing::WakePutter() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (putter_asleep_.load(std::memory_order_relaxed)) emptied_.Release();
}

void MessageRing::Close() {
    closed_ = true;
    filled_.Release();
    emptied_.Release();
}

bool MessageRing::Put(const void* msg, uint32_t size, bool wait) {
    if (size > kSlotSize) return false;
    uint64_t w = written_.load(std::memory_order_relaxed);
    // seen_read_ can only lag behind, so held is at worst too high and never hides a full ring.
    if (w - seen_read_ >= slots_ / 2) seen_read_ = read_.load(std::memory_order_acquire);
    uint64_t held = w - seen_read_;
    if (held >= slots_) {
        if (!wait) return false;
        // The taker must not sleep unaware while this side waits.
        Publish();
        while (Full(w)) {
            putter_asleep_.store(true, std::memory_order_seq_cst);
            if (Full(w) && !closed_) emptied_.Acquire(-1);
            putter_asleep_.store(false, std::memory_order_relaxed);
            if (closed_) return false;
        }
        seen_read_ = read_.load(std::memory_order_acquire);
        held = w - seen_read_;
    }
    // With 200 slots, position 205 lands in slot 5, at byte 1280.
    std::memcpy(bytes_.get() + (w % slots_) * kSlotSize, msg, size);
    written_.store(w + 1, std::memory_order_release);
    if (held + 1 == slots_ / 2) Publish();
    return true;
}

bool MessageRing::Take(DRWIRE_MSG& dst) {
    uint64_t r = read_.load(std::memory_order_relaxed);
    if (seen_written_ == r) seen_written_ = written_.load(std::memory_order_acquire);
    while (seen_written_ == r) {
        WakePutter();
        taker_asleep_.store(true, std::memory_order_seq_cst);
        if (written_.load(std::memory_order_seq_cst) == r && !closed_) filled_.Acquire(-1);
        taker_asleep_.store(false, std::memory_order_relaxed);
        seen_written_ = written_.load(std::memory_order_acquire);
        // Messages found after closing are still handed out.
        if (closed_ && seen_written_ == r) return false;
    }
    const unsigned char* slot = bytes_.get() + (r % slots_) * kSlotSize;
    // The message's own length, never beyond its slot.
    std::memcpy(&dst, slot, std::min(wire::load_u32(slot), kSlotSize));
    read_.store(r + 1, std::memory_order_release);
    if ((r + 1) % kWakePutterEvery == 0) WakePutter();
    return true;
}

}  // namespace rako::bench
