#include "client/signal.h"

namespace rako {

void CDr3Signal::Post(int32_t value) {
    {
        std::lock_guard<std::mutex> g(value_lock_);
        value_ = value;
    }
    sem_.release();
    if (waker_) waker_->wake();
}

bool CDr3Signal::Wait(int32_t timeout_ms, int32_t& value) {
    if (!sem_.acquire(timeout_ms)) return false;
    std::lock_guard<std::mutex> g(value_lock_);
    value = value_;
    return true;
}

void CDr3Signal::Clear() { sem_.try_acquire(); }

}  // namespace rako
