// Waits that resume after a signal with the time that is left, so that a
// host's signal handlers neither cut waits short nor stretch them.
#pragma once

#include <poll.h>

#include <cerrno>
#include <cstdint>

#include "platform/platform.h"

namespace rako::platform {

// Calls wait(timeout) again with what is left while it fails with EINTR;
// wait returns a count, or -1 with errno set. timeout_ms -1: no limit.
template <class Wait>
int retry_interrupted(int timeout_ms, Wait wait) {
    // Tick arithmetic wraps, but any int timeout is far below half the range.
    const uint32_t deadline = tick_ms() + static_cast<uint32_t>(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        int n = wait(timeout_ms);
        if (n >= 0 || errno != EINTR) return n;
        if (timeout_ms >= 0) {
            const int32_t left = static_cast<int32_t>(deadline - tick_ms());
            timeout_ms = left < 0 ? 0 : left;
        }
    }
}

// timeout_ms -1: no limit. Returns poll's result; -1 only for real errors.
inline int poll_retrying(pollfd* fds, nfds_t count, int timeout_ms) {
    return retry_interrupted(timeout_ms, [&](int t) { return ::poll(fds, count, t); });
}

}  // namespace rako::platform
