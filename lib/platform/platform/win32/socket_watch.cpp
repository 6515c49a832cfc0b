// The worker's wait on Windows. Winsock cannot take a socket out of a wait
// that has begun without waking it (WSAEventSelect needs a call per change,
// and a wait on readiness wakes with the data a command is reading), and
// measured under Wine both ways cost more per command than handing each
// response over from a worker that blocks in the receive itself. So here
// nobody else reads: the wait returns at once and the receive blocks; a
// shutdown of the socket (which cancels its pending I/O) ends it.
#include <new>

#include "platform/win32/socket_util.h"

namespace rako::platform {

const bool SocketWatch::kOthersMayRead = false;

struct SocketWatch::Impl {
    HANDLE wake = nullptr;  // auto-reset: set by Wake(), cleared by the wait
    Socket socket = kNoSocket;
};

SocketWatch::SocketWatch() : impl_(new (std::nothrow) Impl) {
    if (impl_) impl_->wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

SocketWatch::~SocketWatch() {
    if (impl_ && impl_->wake) ::CloseHandle(impl_->wake);
    delete impl_;
}

bool SocketWatch::Ok() const { return impl_ && impl_->wake; }

void SocketWatch::Watch(Socket s) {
    if (impl_) impl_->socket = s;
}

void SocketWatch::Mute() {}

void SocketWatch::Unmute() {}

void SocketWatch::Wake() {
    if (Ok()) ::SetEvent(impl_->wake);
}

SocketWatch::Result SocketWatch::Wait(int) { return Ok() ? Result::Readable : Result::Error; }

SocketWatch::Result SocketWatch::WaitForWake(int timeout_ms) {
    if (!Ok()) return Result::Error;
    DWORD r = ::WaitForSingleObject(impl_->wake, timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
    if (r == WAIT_OBJECT_0) return Result::Woken;
    return r == WAIT_TIMEOUT ? Result::Timeout : Result::Error;
}

long SocketWatch::Receive(void* data, size_t len) {
    if (!Ok() || impl_->socket == kNoSocket) return -1;
    return receive_some(impl_->socket, data, len);
}

}  // namespace rako::platform
