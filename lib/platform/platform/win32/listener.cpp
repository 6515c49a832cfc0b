// The server side on the loopback interface, for the test IDE and the
// simulated IDE.
#include "platform/win32/socket_util.h"

namespace rako::platform {

Socket listen_loopback(int port) {
    if (port < 0 || port > 65535) return kNoSocket;
    SOCKET s = new_stream_socket();
    if (s == INVALID_SOCKET) return kNoSocket;
    // No address-reuse option: on Windows SO_REUSEADDR would let a second
    // socket take over a port that is listening, and without it a port whose
    // old connections wait in TIME_WAIT can still be bound again.
    sockaddr_in a = loopback_address(port);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(s, SOMAXCONN) != 0) {
        int saved = ::WSAGetLastError();
        ::closesocket(s);
        ::WSASetLastError(saved);
        return kNoSocket;
    }
    return wrap(s);
}

int local_port(Socket s) {
    sockaddr_in a{};
    int len = sizeof a;
    if (::getsockname(native(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ::ntohs(a.sin_port);
}

Socket accept_client(Socket listener, int timeout_ms) {
    if (wait_readable(listener, timeout_ms) != 1) return kNoSocket;
    SOCKET s = ::accept(native(listener), nullptr, nullptr);
    if (s == INVALID_SOCKET) return kNoSocket;
    // An accepted socket does not take over the listener's no-inherit flag.
    ::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    set_no_delay(s);
    return wrap(s);
}

}  // namespace rako::platform
