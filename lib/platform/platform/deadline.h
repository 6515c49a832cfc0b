// Waits that sleep in pieces (woken early, then sleeping again) count what
// is left of their time against one deadline.
#pragma once

#include <chrono>
#include <cstdint>

namespace rako::platform {

using SteadyClock = std::chrono::steady_clock;

// Whole milliseconds left until deadline, rounded up; 0 once it has passed.
inline int32_t ms_until(SteadyClock::time_point deadline) {
    auto left = deadline - SteadyClock::now();
    if (left <= SteadyClock::duration::zero()) return 0;
    return int32_t(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace rako::platform
