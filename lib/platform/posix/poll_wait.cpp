#include "platform/posix/poll_wait.h"

#include <cerrno>
#include <cstdint>

#include "platform/platform.h"

namespace rako::platform {

int poll_retrying(pollfd* fds, nfds_t count, int timeout_ms) {
    // Tick arithmetic wraps, but any int timeout is far below half the range.
    const uint32_t deadline = tick_ms() + static_cast<uint32_t>(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        int n = ::poll(fds, count, timeout_ms);
        if (n >= 0 || errno != EINTR) return n;
        if (timeout_ms >= 0) {
            const int32_t left = static_cast<int32_t>(deadline - tick_ms());
            timeout_ms = left < 0 ? 0 : left;
        }
    }
}

}  // namespace rako::platform
