// TCP on the loopback interface. Every descriptor is close-on-exec so that a
// launched IDE inherits none of them, and no send raises SIGPIPE: a peer that
// went away shows up as an error result instead.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/posix/poll_wait.h"

namespace rako::platform {

namespace {

// A send waiting for room looks this often at its stop request.
constexpr int kRoomCheckMs = 20;

bool valid_port(int port) { return port >= 0 && port <= 65535; }

sockaddr_in loopback_address(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

int new_stream_socket() { return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// Small command messages must not wait for Nagle's algorithm.
void set_no_delay(int fd) {
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// A connect interrupted by a signal goes on in the background; wait for its
// outcome instead of starting a second one.
bool finish_interrupted_connect(int fd) {
    pollfd p{fd, POLLOUT, 0};
    if (poll_retrying(&p, 1, -1) <= 0) return false;
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return false;
    errno = err;
    return err == 0;
}

}  // namespace

bool sockets_start() { return true; }
void sockets_stop() {}

Socket connect_loopback(int port) {
    if (!valid_port(port) || port == 0) return kNoSocket;
    int fd = new_stream_socket();
    if (fd < 0) return kNoSocket;
    sockaddr_in a = loopback_address(port);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (!connected && errno == EINTR) connected = finish_interrupted_connect(fd);
    if (!connected) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return kNoSocket;
    }
    set_no_delay(fd);
    return fd;
}

void close_socket(Socket s) {
    if (s != kNoSocket) ::close(static_cast<int>(s));
}

void shutdown_socket(Socket s) {
    if (s != kNoSocket) ::shutdown(static_cast<int>(s), SHUT_RDWR);
}

long send_some(Socket s, const void* data, size_t len) {
    ssize_t n;
    do {
        n = ::send(static_cast<int>(s), data, len, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

bool send_all(Socket s, const void* data, size_t len) {
    static const std::atomic<bool> kNever{false};
    return send_within(s, data, len, -1, kNever) == SendResult::Sent;
}

SendResult send_within(Socket s, const void* data, size_t len, int timeout_ms, const std::atomic<bool>& stop) {
    const int fd = static_cast<int>(s);
    const auto* p = static_cast<const unsigned char*>(data);
    const uint32_t start = tick_ms();
    while (len > 0) {
        // Never blocks in the send itself: the wait for room below is the
        // one that watches the time and the stop request.
        ssize_t n = ::send(fd, p, len, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // After a partial send the next one finds the buffer full and
            // waits below until it has room again.
            p += n;
            len -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return SendResult::Failed;
        if (stop.load()) return SendResult::Stopped;
        int wait = kRoomCheckMs;
        if (timeout_ms >= 0) {
            const uint32_t spent = tick_ms() - start;
            if (spent >= static_cast<uint32_t>(timeout_ms)) return SendResult::TimedOut;
            if (static_cast<uint32_t>(timeout_ms) - spent < static_cast<uint32_t>(wait))
                wait = static_cast<int>(static_cast<uint32_t>(timeout_ms) - spent);
        }
        pollfd room{fd, POLLOUT, 0};
        if (poll_retrying(&room, 1, wait) < 0) return SendResult::Failed;
    }
    return SendResult::Sent;
}

long receive_some(Socket s, void* data, size_t len) {
    ssize_t n;
    do {
        n = ::recv(static_cast<int>(s), data, len, 0);
    } while (n < 0 && errno == EINTR);
    return static_cast<long>(n);
}

long receive_waiting(Socket s, void* data, size_t len) {
    ssize_t n;
    do {
        n = ::recv(static_cast<int>(s), data, len, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kNothingWaiting;
    return static_cast<long>(n);
}

int wait_readable(Socket s, int timeout_ms) {
    pollfd p{static_cast<int>(s), POLLIN, 0};
    int n = poll_retrying(&p, 1, timeout_ms);
    if (n < 0 || (n > 0 && (p.revents & POLLNVAL))) return -1;
    return n > 0 ? 1 : 0;
}

int last_socket_error() { return errno; }

Socket listen_loopback(int port) {
    if (!valid_port(port)) return kNoSocket;
    int fd = new_stream_socket();
    if (fd < 0) return kNoSocket;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = loopback_address(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return kNoSocket;
    }
    return fd;
}

int local_port(Socket s) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(static_cast<int>(s), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    return ntohs(a.sin_port);
}

Socket accept_client(Socket listener, int timeout_ms) {
    pollfd p{static_cast<int>(listener), POLLIN, 0};
    if (poll_retrying(&p, 1, timeout_ms) <= 0) return kNoSocket;
    int fd;
    do {
        fd = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return kNoSocket;
    set_no_delay(fd);
    return fd;
}

}  // namespace rako::platform
