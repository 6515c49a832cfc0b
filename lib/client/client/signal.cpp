/*
 * Passes a number between threads, gated by a single permit.
 */
#include "client/signal.h"

namespace rako {

void CDr3Signal::Post(int32_t value) {
    value_.store(value);
    sem_.Release();
}

bool CDr3Signal::Wait(int32_t timeout_ms, int32_t& value) {
    if (!sem_.Acquire(timeout_ms)) return false;
    value = value_.load();
    return true;
}

// Leaves value_ as it is: without a permit, Wait never reads it.
void CDr3Signal::Clear() { sem_.TryAcquire(); }

}  // namespace rako
