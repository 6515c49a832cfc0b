// The wakeable wait: an eventfd beside the socket in one poll(). Writing the
// eventfd is a single write(2), safe from any thread (and from a signal
// handler); reading it back resets the count, so a wake-up is used once.
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <new>

#include "platform/platform.h"
#include "platform/posix/poll_wait.h"

namespace rako::platform {

struct Waker::Impl {
    int fd = -1;
};

Waker::Waker() : impl_(new (std::nothrow) Impl) {
    if (impl_) impl_->fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Waker::~Waker() {
    if (impl_ && impl_->fd >= 0) ::close(impl_->fd);
    delete impl_;
}

bool Waker::Ok() const { return impl_ && impl_->fd >= 0; }

void Waker::Wake() {
    if (!Ok()) return;
    const uint64_t one = 1;
    // EAGAIN means the counter is saturated: a wake-up is pending anyway.
    while (::write(impl_->fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

Waker::Result Waker::Wait(Socket s, int timeout_ms) {
    if (!Ok()) return Result::Error;
    pollfd fds[2] = {{impl_->fd, POLLIN, 0}, {static_cast<int>(s), POLLIN, 0}};
    const nfds_t count = s == kNoSocket ? 1 : 2;
    int n = poll_retrying(fds, count, timeout_ms);
    if (n < 0) return Result::Error;
    if (n == 0) return Result::Timeout;
    if (fds[0].revents & POLLIN) {
        uint64_t pending;
        // Another waiter cannot exist (one Waker, one thread), so the read
        // only fails when the count was already taken: still a wake-up.
        while (::read(impl_->fd, &pending, sizeof pending) < 0 && errno == EINTR) {
        }
        return Result::Woken;
    }
    if (count == 2) {
        if (fds[1].revents & POLLNVAL) return Result::Error;
        // A hang-up or socket error is "readable": the receive that follows
        // reports it, which is how the reader learns the stream is gone.
        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) return Result::Readable;
    }
    return Result::Error;
}

}  // namespace rako::platform
