// A bound on how long one send may block: a client that stops reading
// must not hold the server.
#pragma once

#include "platform/platform.h"

namespace rako::server {

// A blocked send on s gives up after timeout_ms (at least 1).
void limit_send_time(platform::Socket s, int timeout_ms);
// True when the last failed send on this thread found the peer's window
// full (a non-blocking socket, or a send that reached its time limit)
// rather than a broken stream.
bool send_was_blocked();

}  // namespace rako::server
