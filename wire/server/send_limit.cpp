#include "server/send_limit.h"

#ifdef _WIN32
#  include <winsock2.h>
#else
#  include <sys/socket.h>
#  include <sys/time.h>

#  include <cerrno>
#endif

namespace rako::server {

void limit_send_time(platform::Socket s, int timeout_ms) {
    if (timeout_ms < 1) timeout_ms = 1;
#ifdef _WIN32
    DWORD ms = DWORD(timeout_ms);
    ::setsockopt(SOCKET(s), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
#else
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    ::setsockopt(int(s), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
#endif
}

bool send_was_blocked() {
    int e = platform::last_socket_error();
#ifdef _WIN32
    return e == WSAEWOULDBLOCK || e == WSAETIMEDOUT;
#else
    return e == EAGAIN || e == EWOULDBLOCK;
#endif
}

}  // namespace rako::server
