// One-slot wake-up carrying a 32-bit value: a post while a permit is pending
// keeps one permit and the newer value.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace rako {

class CDr3Signal {
public:
    // With a waker, every post also wakes the thread blocked in that
    // waker's wait (the worker waits on its socket and its signal together).
    explicit CDr3Signal(platform::Waker* waker = nullptr) : waker_(waker) {}
    virtual ~CDr3Signal() = default;

    void Post(int32_t value);
    // timeout_ms: 0 polls, negative waits without limit. False: no value.
    bool Wait(int32_t timeout_ms, int32_t& value);
    // Drops a pending permit, if any.
    void Clear();

private:
    platform::Gate sem_{false};
    // Stored before the permit is released, read after it is taken.
    std::atomic<int32_t> value_{0};
    platform::Waker* waker_;
};

}  // namespace rako
