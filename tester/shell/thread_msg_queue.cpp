#include "thread_msg_queue.h"

#include <chrono>

namespace rako::tester {

bool Gate::Pass(int32_t wait_ms) {
    std::unique_lock<std::mutex> hold(mutex_);
    if (wait_ms < 0) {
        opened_.wait(hold, [this] { return open_; });
    } else if (!opened_.wait_for(hold, std::chrono::milliseconds(wait_ms), [this] { return open_; })) {
        return false;
    }
    open_ = false;
    return true;
}

void Gate::Open() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        open_ = true;
    }
    opened_.notify_one();
}

CThreadMsgQueue::CThreadMsgQueue() : slots_(new RequestRecord[kCapacity]) {}

CThreadMsgQueue::~CThreadMsgQueue() = default;

CThreadMsgQueue::Result CThreadMsgQueue::Put(const RequestRecord& record, int32_t wait_ms, uint64_t* ticket) {
    if (!has_room_.Pass(wait_ms)) return kBusy;
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ == 0) has_data_.Open();
    slots_[write_index_] = record;
    write_index_ = (write_index_ + 1) % kCapacity;
    ++count_;
    ++puts_;
    if (ticket) *ticket = puts_;
    if (count_ < kCapacity) has_room_.Open();
    return kOk;
}

CThreadMsgQueue::Result CThreadMsgQueue::Take(RequestRecord& record, uint64_t* ticket) {
    if (!has_data_.Pass(kTakeWaitMs)) return kBusy;
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ == kCapacity) has_room_.Open();
    record = slots_[read_index_];
    read_index_ = (read_index_ + 1) % kCapacity;
    --count_;
    ++takes_;
    if (ticket) *ticket = takes_;
    if (count_ > 0) has_data_.Open();
    return kOk;
}

}  // namespace rako::tester
