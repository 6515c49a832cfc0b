#include "short_timeouts.h"

#include <algorithm>
#include <atomic>

#include "client/timeouts.h"

namespace rako {
namespace {

constexpr int32_t kShortDivisor = 10;

// Read by the library's threads while a test may change it.
std::atomic<int32_t> divisor{1};

}  // namespace

int32_t scaled_ms(int32_t ms) {
    // Waits that do not wait, or wait without limit, stay what they are.
    return ms <= 0 ? ms : std::max(1, ms / divisor.load(std::memory_order_relaxed));
}

namespace test {

ShortTimeouts::ShortTimeouts() { divisor.store(kShortDivisor, std::memory_order_relaxed); }
ShortTimeouts::~ShortTimeouts() { divisor.store(1, std::memory_order_relaxed); }

std::chrono::milliseconds ShortTimeouts::Scaled(int32_t ms) const { return std::chrono::milliseconds(scaled_ms(ms)); }

}  // namespace test
}  // namespace rako
