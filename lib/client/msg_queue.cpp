#include "client/msg_queue.h"

#include <cstring>

#include "platform/platform.h"
#include "protocol/wire.h"

namespace rako {

namespace {
constexpr size_t kSlotSize = DRWIRE_MAX_MSG;
}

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
    if (!space_.acquire(timeout_ms)) return RAKO_STATUS_TIMEOUT;
    std::lock_guard<std::mutex> g(lock_);
    if (count_ == 0) available_.release();
    std::memcpy(slots_ + size_t(write_) * kSlotSize, &msg, wire::total_size(msg));
    write_ = write_ + 1 == capacity_ ? 0 : write_ + 1;
    ++count_;
    if (count_ < capacity_) space_.release();
    return RAKO_STATUS_SUCCESS;
}

int32_t CDr3MsgQueue::Get(int32_t timeout_ms, DRWIRE_MSG& dst) {
    if (!slots_) return RAKO_STATUS_FAILED;
    if (!available_.acquire(timeout_ms)) return RAKO_STATUS_TIMEOUT;
    std::lock_guard<std::mutex> g(lock_);
    if (count_ == capacity_) space_.release();
    const auto* slot = reinterpret_cast<const DRWIRE_MSG*>(slots_ + size_t(read_) * kSlotSize);
    std::memcpy(&dst, slot, wire::total_size(*slot));
    read_ = read_ + 1 == capacity_ ? 0 : read_ + 1;
    --count_;
    if (count_ != 0) available_.release();
    return RAKO_STATUS_SUCCESS;
}

int32_t CDr3MsgQueue::Flush() {
    // Drains without a scratch message: each held slot is released in turn.
    while (available_.try_acquire()) {
        std::lock_guard<std::mutex> g(lock_);
        if (count_ == capacity_) space_.release();
        read_ = read_ + 1 == capacity_ ? 0 : read_ + 1;
        --count_;
        if (count_ != 0) available_.release();
    }
    return RAKO_STATUS_SUCCESS;
}

}  // namespace rako
