/*
 * Carries bytes between client and adapter over standard input and output or a loopback TCP
 * connection, with the Windows and POSIX differences kept in a few aliases and wrappers.
 * Listener::Open binds the port, and Accept wraps each client in a SocketStream that owns its
 * socket. Reads report the end and an error alike as 0, while writes loop until everything is out
 * or the peer fails.
 */
#include "stream.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#ifdef _WIN32
#  include <winsock2.h>
#  include <fcntl.h>
#  include <io.h>
#else
#  include <arpa/inet.h>
#  include <netinet/in.h>
#  include <sys/socket.h>
#  include <unistd.h>
#endif

namespace rako::dap {

namespace {

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
void close_socket(Socket s) { closesocket(s); }
int read_fd(int fd, char* b, size_t n) { return _read(fd, b, unsigned(n > 65536 ? 65536 : n)); }
// The count is capped because _write takes an unsigned int; Write's loop sends the rest, so 100000
// bytes go out as 65536 and then 34464 if both calls complete.
int write_fd(int fd, const char* b, size_t n) { return _write(fd, b, unsigned(n > 65536 ? 65536 : n)); }
using SocketLength = int;
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
void close_socket(Socket s) { ::close(s); }
ssize_t read_fd(int fd, char* b, size_t n) { return ::read(fd, b, n); }
ssize_t write_fd(int fd, const char* b, size_t n) { return ::write(fd, b, n); }
using SocketLength = socklen_t;
#endif

class StandardStreams : public Stream {
  public:
    StandardStreams() {
#ifdef _WIN32
        // Content-Length counts bytes: no line-end translation.
        _setmode(0, _O_BINARY);
        _setmode(1, _O_BINARY);
#endif
    }
    size_t Read(char* buffer, size_t size) override {
        for (;;) {
            auto n = read_fd(0, buffer, size);
            if (n > 0) return size_t(n);
            // A signal that interrupts the read is not the end of the input, so the read is tried
            // again.
            if (n < 0 && errno == EINTR) continue;
            return 0;
        }
    }
    bool Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            auto n = write_fd(1, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            // A write may take only part of the bytes; the loop goes on with what is left.
            bytes.remove_prefix(size_t(n));
        }
        return true;
    }
    void Close() override {}  // standard input ends with the client
};

class SocketStream : public Stream {
  public:
    explicit SocketStream(Socket s) : socket_(s) {}
    ~SocketStream() override { close_socket(socket_); }
    size_t Read(char* buffer, size_t size) override {
        // The cap keeps the size within the int that recv is given here. A closed connection (0)
        // and an error (negative) both become 0.
        int n = ::recv(socket_, buffer, int(size > 65536 ? 65536 : size), 0);
        return n > 0 ? size_t(n) : 0;
    }
    bool Write(std::string_view bytes) override {
        while (!bytes.empty()) {
            int n = ::send(socket_, bytes.data(), int(bytes.size() > 65536 ? 65536 : bytes.size()), kSendFlags);
            if (n <= 0) return false;
            bytes.remove_prefix(size_t(n));
        }
        return true;
    }
    // Shuts the connection down without releasing the socket: a Read blocked in another thread
    // returns, and the descriptor stays reserved until the destructor, so it cannot be reused
    // under that reader.
    void Close() override {
#ifdef _WIN32
        ::shutdown(socket_, SD_BOTH);
#else
        ::shutdown(socket_, SHUT_RDWR);
#endif
    }

  private:
#ifdef MSG_NOSIGNAL
    static constexpr int kSendFlags = MSG_NOSIGNAL;  // a gone client is an error, not a signal
#else
    static constexpr int kSendFlags = 0;
#endif
    Socket socket_;
};

class LoopbackListener : public Listener {
  public:
    LoopbackListener(Socket s, int port) : socket_(s), port_(port) {}
    ~LoopbackListener() override {
        // On Windows, Close has already released the socket and left kNoSocket here.
        if (socket_ != kNoSocket) close_socket(socket_);
    }
    int Port() const override { return port_; }
    std::unique_ptr<Stream> Accept() override {
        Socket c = ::accept(socket_, nullptr, nullptr);
        // An accept that fails because of Close also lands here, and the empty result ends the
        // serving loop.
        if (c == kNoSocket) return nullptr;
        return std::make_unique<SocketStream>(c);
    }
    void Close() override {
#ifdef _WIN32
        closesocket(socket_);
        socket_ = kNoSocket;
#else
        ::shutdown(socket_, SHUT_RDWR);
#endif
    }

  private:
    Socket socket_;
    int port_;
};

}  // namespace

std::unique_ptr<Stream> standard_streams() { return std::make_unique<StandardStreams>(); }

std::unique_ptr<Listener> Listener::Open(int port, std::string& error) {
#ifdef _WIN32
    WSADATA wsa;
    // Winsock must be started before the first socket call.
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
        error = "cannot start the sockets layer";
        return nullptr;
    }
#endif
    Socket s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == kNoSocket) {
        error = "cannot create a socket";
        return nullptr;
    }
#ifndef _WIN32
    // Lets a restarted adapter bind its port while old connections linger in TIME_WAIT. Left out
    // on Windows, where the option would allow sharing a port that is in use.
    int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#endif
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Binding to the loopback address keeps the port out of reach of other machines.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    SocketLength len = sizeof a;
    // The steps stop at the first failure. getsockname overwrites the address with the bound one,
    // so a requested port 0 has become the system's choice when the port is read below.
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 4) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        close_socket(s);
        return nullptr;
    }
    return std::make_unique<LoopbackListener>(s, ntohs(a.sin_port));
}

}  // namespace rako::dap
