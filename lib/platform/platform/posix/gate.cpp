// The gate on a futex: the permit word is what a waiter sleeps on.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>

#include "platform/deadline.h"
#include "platform/platform.h"

namespace rako::platform {

namespace {

using Clock = SteadyClock;

// Sleeps while *word holds expected, at most timeout_ms (negative: no limit).
// Returns on a wake-up, a time-out, a signal or a changed word alike: the
// caller looks again.
void futex_wait(std::atomic<uint32_t>& word, uint32_t expected, int32_t timeout_ms) {
    timespec ts{timeout_ms / 1000, long(timeout_ms % 1000) * 1000000L};
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected,
              timeout_ms < 0 ? nullptr : &ts, nullptr, 0);
}

void futex_wake_one(std::atomic<uint32_t>& word) {
    ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

struct Gate::Impl {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    std::atomic<uint32_t> permit;
    // Threads in Acquire's sleeping part. A waiter counts itself before it
    // looks at the permit again and Release() stores the permit before it
    // looks at the count (all sequentially consistent), so one of the two
    // always sees the other: no wake-up is lost, none is made for nobody.
    std::atomic<uint32_t> waiters{0};
};

Gate::Gate(bool initially_open) : impl_(new Impl{{initially_open ? 1u : 0u}}) {}

Gate::~Gate() { delete impl_; }

void Gate::Release() {
    impl_->permit.store(1);
    if (impl_->waiters.load() != 0) futex_wake_one(impl_->permit);
}

bool Gate::TryAcquire() { return impl_->permit.exchange(0) == 1; }

bool Gate::Acquire(int32_t timeout_ms) {
    if (TryAcquire()) return true;
    if (timeout_ms == 0) return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0);
    impl_->waiters.fetch_add(1);
    bool acquired = false;
    for (;;) {
        if (TryAcquire()) {
            acquired = true;
            break;
        }
        int32_t left = timeout_ms < 0 ? -1 : ms_until(deadline);
        if (left == 0) break;
        futex_wait(impl_->permit, 0, left);
    }
    impl_->waiters.fetch_sub(1);
    return acquired;
}

}  // namespace rako::platform
