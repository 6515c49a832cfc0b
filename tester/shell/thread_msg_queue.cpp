#include "thread_msg_queue.h"

#include <chrono>

namespace rako::tester {

bool Gate::Pass(int32_t waitMs) {
    std::unique_lock<std::mutex> hold(mutex_);
    if (waitMs < 0) {
        opened_.wait(hold, [this] { return open_; });
    } else if (!opened_.wait_for(hold, std::chrono::milliseconds(waitMs), [this] { return open_; })) {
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

CThreadMsgQueue::Result CThreadMsgQueue::Put(const RequestRecord& record, int32_t waitMs, uint64_t* ticket) {
    if (!hasRoom_.Pass(waitMs)) return kBusy;
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ == 0) hasData_.Open();
    slots_[writeIndex_] = record;
    writeIndex_ = (writeIndex_ + 1) % kCapacity;
    ++count_;
    ++puts_;
    if (ticket) *ticket = puts_;
    if (count_ < kCapacity) hasRoom_.Open();
    return kOk;
}

CThreadMsgQueue::Result CThreadMsgQueue::Take(RequestRecord& record, uint64_t* ticket) {
    if (!hasData_.Pass(kTakeWaitMs)) return kBusy;
    std::lock_guard<std::mutex> hold(lock_);
    if (count_ == kCapacity) hasRoom_.Open();
    record = slots_[readIndex_];
    readIndex_ = (readIndex_ + 1) % kCapacity;
    --count_;
    ++takes_;
    if (ticket) *ticket = takes_;
    if (count_ > 0) hasData_.Open();
    return kOk;
}

}  // namespace rako::tester
