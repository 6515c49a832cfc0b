// The wakeable wait: WSAEventSelect ties the socket's readiness to one event
// object, Wake() sets a second (auto-reset) one, and WaitForMultipleObjects
// watches both. The auto-reset event is cleared by the wait that sees it, so
// each wake-up is used once.
#include <new>

#include "platform/win32/socket_util.h"

namespace rako::platform {

namespace {

DWORD wait_limit(int timeout_ms) { return timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms); }

// WSAEventSelect makes the socket non-blocking; the receive that follows a
// wait and the sends of other threads expect the blocking mode back.
void detach(SOCKET s) {
    ::WSAEventSelect(s, nullptr, 0);
    u_long non_blocking = 0;
    ::ioctlsocket(s, FIONBIO, &non_blocking);
}

}  // namespace

struct Waker::Impl {
    HANDLE wake = nullptr;   // auto-reset: set by Wake(), cleared by the wait
    HANDLE ready = nullptr;  // manual-reset: the socket's network events
};

Waker::Waker() : impl_(new (std::nothrow) Impl) {
    if (!impl_) return;
    impl_->wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    impl_->ready = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

Waker::~Waker() {
    if (impl_) {
        if (impl_->wake) ::CloseHandle(impl_->wake);
        if (impl_->ready) ::CloseHandle(impl_->ready);
    }
    delete impl_;
}

bool Waker::Ok() const { return impl_ && impl_->wake && impl_->ready; }

void Waker::Wake() {
    if (Ok()) ::SetEvent(impl_->wake);
}

Waker::Result Waker::Wait(Socket s, int timeout_ms) {
    if (!Ok()) return Result::Error;
    if (s == kNoSocket) {
        DWORD r = ::WaitForSingleObject(impl_->wake, wait_limit(timeout_ms));
        if (r == WAIT_OBJECT_0) return Result::Woken;
        return r == WAIT_TIMEOUT ? Result::Timeout : Result::Error;
    }
    const SOCKET sock = native(s);
    const uint32_t start = tick_ms();
    int left = timeout_ms;
    for (;;) {
        // Selecting again clears the socket's old event record and signals
        // at once when data or the end of the stream is already there.
        ::ResetEvent(impl_->ready);
        if (::WSAEventSelect(sock, impl_->ready, FD_READ | FD_CLOSE) != 0) return Result::Error;
        HANDLE events[2] = {impl_->wake, impl_->ready};
        DWORD r = ::WaitForMultipleObjects(2, events, FALSE, wait_limit(left));
        detach(sock);
        // The lower index wins when both are set: a wake-up is never
        // starved by a busy socket.
        if (r == WAIT_OBJECT_0) return Result::Woken;
        if (r == WAIT_TIMEOUT) return Result::Timeout;
        if (r != WAIT_OBJECT_0 + 1) return Result::Error;
        // A network event can be recorded for data that a receive took
        // before the wait began; only what the socket holds now counts.
        int readable = wait_readable(s, 0);
        if (readable < 0) return Result::Error;
        if (readable > 0) return Result::Readable;
        if (timeout_ms >= 0) {
            const uint32_t spent = tick_ms() - start;
            if (spent >= static_cast<uint32_t>(timeout_ms)) return Result::Timeout;
            left = timeout_ms - static_cast<int>(spent);
        }
    }
}

}  // namespace rako::platform
