#include "client/msg_queue.h"

#include <chrono>
#include <cstring>

#include "platform/platform.h"
#include "protocol/wire.h"

namespace rako {

namespace {

constexpr size_t kSlotSize = DRWIRE_MAX_MSG;

// Waits under g until ready() holds, counting the thread as a waiter
// meanwhile. timeout_ms: 0 never waits, negative waits without limit.
template <class Ready>
bool wait_ready(std::unique_lock<std::mutex>& g, std::condition_variable& cv, uint32_t& waiting, int32_t timeout_ms,
                Ready ready) {
    if (ready()) return true;
    if (timeout_ms == 0) return false;
    ++waiting;
    bool ok = true;
    if (timeout_ms < 0)
        cv.wait(g, ready);
    else
        ok = cv.wait_for(g, std::chrono::milliseconds(timeout_ms), ready);
    --waiting;
    return ok;
}

}  // namespace

CDr3MsgQueue::CDr3MsgQueue(uint32_t capacity) : capacity_(capacity) {
    // Reserved, not touched: pages become resident only as slots are used.
    slots_ = static_cast<unsigned char*>(platform::reserve_pages(size_t(capacity) * kSlotSize));
}

CDr3MsgQueue::~CDr3MsgQueue() {
    if (slots_) platform::release_pages(slots_, size_t(capacity_) * kSlotSize);
}

uint32_t CDr3MsgQueue::count() {
    std::lock_guard<std::mutex> g(lock_);
    return count_;
}

int32_t CDr3MsgQueue::Put(const DRWIRE_MSG& msg, int32_t timeout_ms) {
    if (!slots_) return RAKO_STATUS_FAILED;
    bool wake_reader, wake_writer;
    {
        std::unique_lock<std::mutex> g(lock_);
        if (!wait_ready(g, emptied_, writers_waiting_, timeout_ms, [this] { return count_ < capacity_; }))
            return RAKO_STATUS_TIMEOUT;
        std::memcpy(slots_ + size_t(write_) * kSlotSize, &msg, wire::total_size(msg));
        write_ = write_ + 1 == capacity_ ? 0 : write_ + 1;
        ++count_;
        wake_reader = readers_waiting_ > 0;
        // Room left over goes on to the next waiting writer (after a Flush
        // or a wake-up that reached this writer among several).
        wake_writer = writers_waiting_ > 0 && count_ < capacity_;
    }
    if (wake_reader) filled_.notify_one();
    if (wake_writer) emptied_.notify_one();
    return RAKO_STATUS_SUCCESS;
}

int32_t CDr3MsgQueue::Get(int32_t timeout_ms, DRWIRE_MSG& dst) {
    if (!slots_) return RAKO_STATUS_FAILED;
    bool wake_writer, wake_reader;
    {
        std::unique_lock<std::mutex> g(lock_);
        if (!wait_ready(g, filled_, readers_waiting_, timeout_ms, [this] { return count_ > 0; }))
            return RAKO_STATUS_TIMEOUT;
        const auto* slot = reinterpret_cast<const DRWIRE_MSG*>(slots_ + size_t(read_) * kSlotSize);
        std::memcpy(&dst, slot, wire::total_size(*slot));
        read_ = read_ + 1 == capacity_ ? 0 : read_ + 1;
        --count_;
        // A waiting writer is woken once half the queue is free, not at each
        // slot: a full queue then costs its reader one wake-up per batch.
        wake_writer = writers_waiting_ > 0 && count_ == capacity_ / 2;
        // Messages left over go on to the next waiting reader.
        wake_reader = readers_waiting_ > 0 && count_ > 0;
    }
    if (wake_writer) emptied_.notify_one();
    if (wake_reader) filled_.notify_one();
    return RAKO_STATUS_SUCCESS;
}

int32_t CDr3MsgQueue::Flush() {
    bool wake_writer;
    {
        std::lock_guard<std::mutex> g(lock_);
        read_ = write_;
        count_ = 0;
        wake_writer = writers_waiting_ > 0;
    }
    if (wake_writer) emptied_.notify_one();
    return RAKO_STATUS_SUCCESS;
}

}  // namespace rako
