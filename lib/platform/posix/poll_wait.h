// poll() that resumes after a signal with the time that is left, so that a
// host's signal handlers neither cut waits short nor stretch them.
#pragma once

#include <poll.h>

namespace rako::platform {

// timeout_ms -1: no limit. Returns poll's result; -1 only for real errors.
int poll_retrying(pollfd* fds, nfds_t count, int timeout_ms);

}  // namespace rako::platform
