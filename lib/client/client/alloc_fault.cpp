#include "client/alloc_fault.h"

#include <atomic>

namespace rako::alloc_fault {

namespace {
// Hooked allocations still to pass before the one that fails; 0 when disarmed.
std::atomic<int> countdown{0};
}  // namespace

void fail_nth(int n) { countdown.store(n > 0 ? n : 0, std::memory_order_relaxed); }

bool allow() {
    if (countdown.load(std::memory_order_relaxed) == 0) return true;
    // Armed: several threads may pass sites at once, so exactly one of them
    // may take the count from 1 to 0.
    int left = countdown.load(std::memory_order_relaxed);
    while (left > 0 && !countdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
    }
    return left != 1;
}

}  // namespace rako::alloc_fault
