#include "client/msg_queue.h"

#include <chrono>
#include <cstring>

#include "platform/deadline.h"
#include "platform/platform.h"
#include "protocol/wire.h"

namespace rako {

namespace {

constexpr size_t kSlotSize = DRWIRE_MAX_MSG;
using Clock = platform::SteadyClock;
using platform::ms_until;

}  // namespace

CDr3MsgQueue::CDr3MsgQueue(uint32_t capacity) : capacity_(capacity) {
    // Reserved, not touched: pages become resident only as slots are used.
    slots_ = static_cast<unsigned char*>(platform::reserve_pages(size_t(capacity) * kSlotSize));
}

CDr3MsgQueue::~CDr3MsgQueue() {
    if (slots_) platform::release_pages(slots_, size_t(capacity_) * kSlotSize);
}

uint32_t CDr3MsgQueue::count() const {
    // read_ first: written_ can only have grown since, so the difference
    // never underflows.
    uint64_t r = read_.load(std::memory_order_acquire);
    return uint32_t(written_.load(std::memory_order_acquire) - r);
}

unsigned char* CDr3MsgQueue::slot(uint64_t position) const { return slots_ + size_t(position % capacity_) * kSlotSize; }

template <class TryStep, class Ready>
bool CDr3MsgQueue::WhenReady(std::mutex& side, std::condition_variable& cv, std::atomic<uint32_t>& waiting,
                             int32_t timeout_ms, TryStep try_step, Ready ready) {
    // The side's lock is never held while sleeping: a thread of the same
    // side that does not wait must not be held up by one that does.
    Clock::time_point deadline{};
    for (bool first = true;; first = false) {
        {
            std::lock_guard<std::mutex> g(side);
            if (try_step()) return true;
        }
        if (timeout_ms == 0) return false;
        if (first && timeout_ms > 0) deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        // Another thread of the side can take what the wake-up announced
        // before this one gets the lock: then it sleeps again.
        int32_t left = timeout_ms < 0 ? -1 : ms_until(deadline);
        if (left == 0 || !Await(cv, waiting, left, ready)) return false;
    }
}

template <class Ready>
bool CDr3MsgQueue::Await(std::condition_variable& cv, std::atomic<uint32_t>& waiting, int32_t timeout_ms,
                         Ready ready) {
    if (ready()) return true;
    std::unique_lock<std::mutex> g(wait_lock_);
    // Counted before ready() is looked at again (see wait_lock_).
    waiting.fetch_add(1);
    bool ok = true;
    if (timeout_ms < 0)
        cv.wait(g, ready);
    else
        ok = cv.wait_for(g, std::chrono::milliseconds(timeout_ms), ready);
    waiting.fetch_sub(1);
    return ok;
}

void CDr3MsgQueue::WakeOne(std::condition_variable& cv, std::atomic<uint32_t>& waiting) {
    // A read-modify-write, not a load: it orders the caller's position
    // store before the look at the count (see wait_lock_).
    if (waiting.fetch_add(0) == 0) return;
    // Taking the lock orders this wake-up after the sleeper's last look at
    // the positions: it is either not yet asleep and will see them, or asleep
    // and is woken.
    { std::lock_guard<std::mutex> g(wait_lock_); }
    cv.notify_one();
}

int32_t CDr3MsgQueue::Put(const DRWIRE_MSG& msg, int32_t timeout_ms, Wake wake) {
    if (!slots_) return RAKO_STATUS_FAILED;
    uint32_t held = 0;  // at most what the queue holds after the put
    auto try_put = [&] {
        uint64_t w = written_.load(std::memory_order_relaxed);
        if (w - writer_.seen_other >= capacity_) {
            writer_.seen_other = read_.load(std::memory_order_acquire);
            if (w - writer_.seen_other >= capacity_) return false;
        }
        std::memcpy(slot(w), &msg, wire::total_size(msg));
        written_.store(w + 1, std::memory_order_release);
        held = uint32_t(w + 1 - writer_.seen_other);
        return true;
    };
    if (!WhenReady(writer_.lock, emptied_, writers_waiting_, timeout_ms, try_put, [this] { return !full(); }))
        return RAKO_STATUS_TIMEOUT;
    // Half full wakes a reader even mid-burst: a full queue must never wait
    // for room while its reader sleeps unaware of it.
    if (wake == Wake::Batched && 2 * held < capacity_) return RAKO_STATUS_SUCCESS;
    WakeOne(filled_, readers_waiting_);
    // Room left over goes on to the next waiting writer (after a Flush or a
    // wake-up that reached this writer among several).
    if (held < capacity_) WakeOne(emptied_, writers_waiting_);
    return RAKO_STATUS_SUCCESS;
}

void CDr3MsgQueue::Publish() {
    if (!empty()) WakeOne(filled_, readers_waiting_);
    if (!full()) WakeOne(emptied_, writers_waiting_);
}

int32_t CDr3MsgQueue::Get(int32_t timeout_ms, DRWIRE_MSG& dst) {
    if (!slots_) return RAKO_STATUS_FAILED;
    uint32_t left_over = 0;  // at least what the queue holds after the get
    auto try_get = [&] {
        uint64_t r = read_.load(std::memory_order_relaxed);
        if (reader_.seen_other == r) {
            reader_.seen_other = written_.load(std::memory_order_acquire);
            if (reader_.seen_other == r) return false;
        }
        const auto* m = reinterpret_cast<const DRWIRE_MSG*>(slot(r));
        std::memcpy(&dst, m, wire::total_size(*m));
        read_.store(r + 1, std::memory_order_release);
        left_over = uint32_t(reader_.seen_other - (r + 1));
        return true;
    };
    if (!WhenReady(reader_.lock, filled_, readers_waiting_, timeout_ms, try_get, [this] { return !empty(); }))
        return RAKO_STATUS_TIMEOUT;
    // A waiting writer is woken once half the queue is free, not at each
    // slot: a full queue then costs its reader one wake-up per batch.
    if (writers_waiting_.fetch_add(0) != 0 && 2 * count() <= capacity_) WakeOne(emptied_, writers_waiting_);
    // Messages left over go on to the next waiting reader.
    if (left_over > 0) WakeOne(filled_, readers_waiting_);
    return RAKO_STATUS_SUCCESS;
}

int32_t CDr3MsgQueue::Flush() {
    {
        std::lock_guard<std::mutex> g(reader_.lock);
        reader_.seen_other = written_.load(std::memory_order_acquire);
        read_.store(reader_.seen_other, std::memory_order_release);
    }
    WakeOne(emptied_, writers_waiting_);
    return RAKO_STATUS_SUCCESS;
}

}  // namespace rako
