// Winsock 2 start-up and the TCP client side on the loopback interface.
#include <climits>

#include "platform/win32/socket_util.h"

namespace rako::platform {

namespace {
constexpr uint32_t kPartialSendPauseMs = 10;
// A send waiting for room looks this often at its stop request.
constexpr DWORD kRoomCheckMs = 20;

int clamp_length(size_t len) { return len > size_t(INT_MAX) ? INT_MAX : static_cast<int>(len); }
}  // namespace

SOCKET new_stream_socket() {
    return ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

sockaddr_in loopback_address(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = ::htons(static_cast<u_short>(port));
    a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    return a;
}

void set_no_delay(SOCKET s) {
    BOOL on = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

int wait_readable(Socket s, int timeout_ms) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(native(s), &readable);
    timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    int n = ::select(0, &readable, nullptr, nullptr, timeout_ms < 0 ? nullptr : &limit);
    return n == SOCKET_ERROR ? -1 : (n > 0 ? 1 : 0);
}

bool sockets_start() {
    WSADATA data;
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    if (LOBYTE(data.wVersion) != 2 || HIBYTE(data.wVersion) != 2) {
        ::WSACleanup();
        return false;
    }
    return true;
}

void sockets_stop() { ::WSACleanup(); }

Socket connect_loopback(int port) {
    if (port <= 0 || port > 65535) return kNoSocket;
    SOCKET s = new_stream_socket();
    if (s == INVALID_SOCKET) return kNoSocket;
    sockaddr_in a = loopback_address(port);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        int saved = ::WSAGetLastError();
        ::closesocket(s);
        ::WSASetLastError(saved);
        return kNoSocket;
    }
    set_no_delay(s);
    return wrap(s);
}

void close_socket(Socket s) {
    if (s != kNoSocket) ::closesocket(native(s));
}

void shutdown_socket(Socket s) {
    if (s == kNoSocket) return;
    ::shutdown(native(s), SD_BOTH);
    // shutdown alone leaves a receive that another thread is blocked in
    // waiting; cancelling the socket's pending I/O makes it return an error.
    ::CancelIoEx(reinterpret_cast<HANDLE>(native(s)), nullptr);
}

long send_some(Socket s, const void* data, size_t len) {
    int n = ::send(native(s), static_cast<const char*>(data), clamp_length(len), 0);
    if (n != SOCKET_ERROR) return n;
    // The reading thread's Waker switches the socket to non-blocking mode for
    // the length of its wait; a full send buffer then shows up as this.
    return ::WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
}

bool send_all(Socket s, const void* data, size_t len) {
    const auto* p = static_cast<const char*>(data);
    while (len > 0) {
        long n = send_some(s, p, len);
        if (n < 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
        if (len > 0) sleep_ms(kPartialSendPauseMs);
    }
    return true;
}

SendResult send_within(Socket s, const void* data, size_t len, int timeout_ms, const std::atomic<bool>& stop) {
    // An overlapped send, waited for in slices: a blocking send cannot be
    // bounded, and a timed-out one leaves nothing to tell what went out.
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) return SendResult::Failed;
    const SOCKET sock = native(s);
    const auto* p = static_cast<const char*>(data);
    const uint32_t start = tick_ms();
    SendResult result = SendResult::Sent;
    while (len > 0 && result == SendResult::Sent) {
        WSAOVERLAPPED ov{};
        ov.hEvent = event;
        ::ResetEvent(event);
        WSABUF buf{static_cast<ULONG>(clamp_length(len)), const_cast<char*>(p)};
        DWORD sent = 0, flags = 0;
        if (::WSASend(sock, &buf, 1, &sent, 0, &ov, nullptr) != 0) {
            if (::WSAGetLastError() != WSA_IO_PENDING) {
                result = SendResult::Failed;
                break;
            }
            for (;;) {
                DWORD wait = kRoomCheckMs;
                if (timeout_ms >= 0) {
                    const uint32_t spent = tick_ms() - start;
                    wait = spent >= static_cast<uint32_t>(timeout_ms)
                               ? 0
                               : static_cast<DWORD>(static_cast<uint32_t>(timeout_ms) - spent);
                    if (wait > kRoomCheckMs) wait = kRoomCheckMs;
                }
                DWORD w = wait == 0 ? WAIT_TIMEOUT : ::WaitForSingleObject(event, wait);
                if (w == WAIT_OBJECT_0) break;
                if (w != WAIT_TIMEOUT) {
                    result = SendResult::Failed;
                } else if (stop.load()) {
                    result = SendResult::Stopped;
                } else if (wait == 0) {
                    result = SendResult::TimedOut;
                } else {
                    continue;
                }
                ::CancelIoEx(reinterpret_cast<HANDLE>(sock), &ov);
                break;
            }
            // The buffer is the system's until the operation is over, also
            // when it was cancelled.
            if (!::WSAGetOverlappedResult(sock, &ov, &sent, TRUE, &flags) && result == SendResult::Sent) {
                result = SendResult::Failed;
            }
            if (result != SendResult::Sent) break;
        }
        if (sent == 0) {
            result = SendResult::Failed;
            break;
        }
        p += sent;
        len -= sent;
        if (len > 0) sleep_ms(kPartialSendPauseMs);
    }
    ::CloseHandle(event);
    return result;
}

long receive_some(Socket s, void* data, size_t len) {
    int n = ::recv(native(s), static_cast<char*>(data), clamp_length(len), 0);
    return n == SOCKET_ERROR ? -1 : n;
}

long receive_waiting(Socket s, void* data, size_t len) {
    // The socket may be in blocking mode: a receive starts only once a byte
    // is there, which then cannot block (each socket has one reader at a time).
    int readable = wait_readable(s, 0);
    if (readable < 0) return -1;
    if (readable == 0) return kNothingWaiting;
    return receive_some(s, data, len);
}

int last_socket_error() { return ::WSAGetLastError(); }

}  // namespace rako::platform
