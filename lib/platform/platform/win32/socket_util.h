// Winsock declarations and the few socket helpers that more than one file of
// the Windows layer needs.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "platform/platform.h"

namespace rako::platform {

inline SOCKET native(Socket s) { return static_cast<SOCKET>(s); }
inline Socket wrap(SOCKET s) { return s == INVALID_SOCKET ? kNoSocket : static_cast<Socket>(s); }

// A TCP stream socket that no child process inherits, whatever a host passes
// to the CreateProcess calls of its own.
SOCKET new_stream_socket();
sockaddr_in loopback_address(int port);
// Small command messages must not wait for Nagle's algorithm.
void set_no_delay(SOCKET s);

}  // namespace rako::platform
