#include "client/read_token.h"

namespace rako {

bool ReadToken::ClaimForWorker() {
    uint32_t seen = state_.load(std::memory_order_acquire);
    for (;;) {
        // Only the worker sets kParked, so seen is free, command, or
        // command and parked (from an earlier claim that was woken by
        // something else than the release).
        uint32_t next = seen == kFree ? kWorker : (kCommand | kParked);
        if (state_.compare_exchange_weak(seen, next, std::memory_order_acq_rel, std::memory_order_acquire))
            return seen == kFree;
    }
}

void ReadToken::ReleaseByWorker() { state_.store(kFree, std::memory_order_release); }

bool ReadToken::ClaimForCommand() {
    uint32_t expected = kFree;
    return state_.compare_exchange_strong(expected, kCommand, std::memory_order_acq_rel, std::memory_order_acquire);
}

bool ReadToken::ReleaseByCommand() { return (state_.exchange(kFree, std::memory_order_acq_rel) & kParked) != 0; }

}  // namespace rako
