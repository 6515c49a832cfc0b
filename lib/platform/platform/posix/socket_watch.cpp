// The worker's wait on epoll: the socket and an eventfd in one set. Muting
// changes the socket's entry to no events, which wakes nobody; putting
// EPOLLIN back reports data that is already there at once (the set is
// level-triggered).
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

#include "platform/platform.h"
#include "platform/posix/poll_wait.h"

namespace rako::platform {

namespace {

// The eventfd's entry carries this mark instead of a descriptor.
constexpr uint64_t kWakeMark = ~uint64_t(0);

void consume(int fd) {
    uint64_t count;
    // Only the waiting thread reads it, so a failed read means the count
    // was already taken: still a wake-up.
    while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

}  // namespace

const bool SocketWatch::kOthersMayRead = true;

struct SocketWatch::Impl {
    int set = -1;
    int wake = -1;
    int socket = -1;

    void Control(int op, uint32_t events) {
        if (socket < 0) return;
        epoll_event e{};
        e.events = events;
        e.data.fd = socket;
        ::epoll_ctl(set, op, socket, &e);
    }
};

SocketWatch::SocketWatch() : impl_(new (std::nothrow) Impl) {
    if (!impl_) return;
    impl_->set = ::epoll_create1(EPOLL_CLOEXEC);
    impl_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl_->set < 0 || impl_->wake < 0) return;
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.u64 = kWakeMark;
    if (::epoll_ctl(impl_->set, EPOLL_CTL_ADD, impl_->wake, &e) != 0) {
        ::close(impl_->wake);
        impl_->wake = -1;
    }
}

SocketWatch::~SocketWatch() {
    if (impl_) {
        if (impl_->set >= 0) ::close(impl_->set);
        if (impl_->wake >= 0) ::close(impl_->wake);
    }
    delete impl_;
}

bool SocketWatch::Ok() const { return impl_ && impl_->set >= 0 && impl_->wake >= 0; }

void SocketWatch::Watch(Socket s) {
    if (!Ok()) return;
    impl_->Control(EPOLL_CTL_DEL, 0);
    impl_->socket = s == kNoSocket ? -1 : static_cast<int>(s);
    impl_->Control(EPOLL_CTL_ADD, EPOLLIN);
}

void SocketWatch::Mute() {
    if (Ok()) impl_->Control(EPOLL_CTL_MOD, 0);
}

void SocketWatch::Unmute() {
    if (Ok()) impl_->Control(EPOLL_CTL_MOD, EPOLLIN);
}

void SocketWatch::Wake() {
    if (!Ok()) return;
    const uint64_t one = 1;
    // EAGAIN means the counter is saturated: a wake-up is pending anyway.
    while (::write(impl_->wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

SocketWatch::Result SocketWatch::Wait(int timeout_ms) {
    if (!Ok()) return Result::Error;
    epoll_event events[2];
    int n = retry_interrupted(timeout_ms, [&](int t) { return ::epoll_wait(impl_->set, events, 2, t); });
    if (n < 0) return Result::Error;
    if (n == 0) return Result::Timeout;
    // A wake-up wins over a busy socket, so it is never starved.
    for (int i = 0; i < n; ++i) {
        if (events[i].data.u64 == kWakeMark) {
            consume(impl_->wake);
            return Result::Woken;
        }
    }
    // A hang-up or error is "readable": the receive that follows reports it.
    return Result::Readable;
}

SocketWatch::Result SocketWatch::WaitForWake(int timeout_ms) {
    if (!Ok()) return Result::Error;
    pollfd p{impl_->wake, POLLIN, 0};
    int n = poll_retrying(&p, 1, timeout_ms);
    if (n < 0) return Result::Error;
    if (n == 0) return Result::Timeout;
    consume(impl_->wake);
    return Result::Woken;
}

long SocketWatch::Receive(void* data, size_t len) {
    if (!Ok() || impl_->socket < 0) return -1;
    return receive_waiting(impl_->socket, data, len);
}

}  // namespace rako::platform
