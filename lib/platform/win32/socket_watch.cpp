// The worker's wait on Windows: the wakeable wait on the watched socket.
// Winsock has no way to leave a socket out of a wait that has begun without
// waking it, so muting does nothing: a waiter that wakes while another
// thread reads the socket finds the reader's claim and waits for wake-ups
// only, until the reader lets go and wakes it.
#include <new>

#include "platform/platform.h"

namespace rako::platform {

struct SocketWatch::Impl {
    Waker waker;
    Socket socket = kNoSocket;
};

namespace {

SocketWatch::Result result_of(Waker::Result r) {
    switch (r) {
    case Waker::Result::Readable:
        return SocketWatch::Result::Readable;
    case Waker::Result::Woken:
        return SocketWatch::Result::Woken;
    case Waker::Result::Timeout:
        return SocketWatch::Result::Timeout;
    case Waker::Result::Error:
        break;
    }
    return SocketWatch::Result::Error;
}

}  // namespace

SocketWatch::SocketWatch() : impl_(new (std::nothrow) Impl) {}

SocketWatch::~SocketWatch() { delete impl_; }

bool SocketWatch::ok() const { return impl_ && impl_->waker.ok(); }

void SocketWatch::watch(Socket s) {
    if (impl_) impl_->socket = s;
}

void SocketWatch::mute() {}

void SocketWatch::unmute() {}

void SocketWatch::wake() {
    if (impl_) impl_->waker.wake();
}

SocketWatch::Result SocketWatch::wait(int timeout_ms) {
    if (!ok()) return Result::Error;
    return result_of(impl_->waker.wait(impl_->socket, timeout_ms));
}

SocketWatch::Result SocketWatch::wait_for_wake(int timeout_ms) {
    if (!ok()) return Result::Error;
    return result_of(impl_->waker.wait(kNoSocket, timeout_ms));
}

}  // namespace rako::platform
