#include "client/transport.h"

#include <new>

#include "client/timeouts.h"

namespace rako {

namespace {
// Room for sockets retired before the reader closes them.
constexpr size_t kRetiredSocketsReserved = 8;
}  // namespace

Transport::Transport(std::atomic<bool>& usable) : usable_(usable) {
    // Retiring a socket happens on the worker too, where an allocation must
    // not fail: a few connects' worth of room is kept from the start.
    LockGuard g(lock_);
    retired_.reserve(kRetiredSocketsReserved);
}

bool Transport::Connect(int32_t port) {
    Retire();
    platform::Socket s = platform::connect_loopback(port);
    if (s == platform::kNoSocket) return false;
    LockGuard g(lock_);
    socket_ = s;
    ++generation_;
    return true;
}

platform::Socket Transport::Current() {
    LockGuard g(lock_);
    return socket_;
}

Transport::Stream Transport::CurrentStream() {
    LockGuard g(lock_);
    return {socket_, generation_};
}

bool Transport::IsCurrent(const Stream& stream) {
    LockGuard g(lock_);
    return stream.socket == socket_ && stream.generation == generation_;
}

void Transport::Retire() {
    LockGuard g(lock_);
    if (socket_ == platform::kNoSocket) return;
    platform::shutdown_socket(socket_);
    try {
        retired_.push_back(socket_);
    } catch (const std::bad_alloc&) {
        // Beyond the reserved room and out of memory: closed at once rather
        // than leaked or thrown out of the worker.
        platform::close_socket(socket_);
    }
    socket_ = platform::kNoSocket;
}

void Transport::CloseRetired() {
    LockGuard g(lock_);
    for (platform::Socket s : retired_) platform::close_socket(s);
    retired_.clear();
}

bool Transport::Send(platform::Socket s, const void* data, size_t len, const std::atomic<bool>& cancel) {
    platform::SendResult r = platform::send_within(s, data, len, kResponseTimeoutMs, cancel);
    if (r == platform::SendResult::Sent) return true;
    // A close need not ask the stream for anything, whether or not the
    // reader has seen its end yet.
    usable_ = false;
    if (r != platform::SendResult::Failed) {
        // Part of the message may be out: nothing more can be framed after
        // it. A socket already replaced is left alone: its descriptor may
        // have been closed and reused.
        LockGuard g(lock_);
        if (socket_ == s) platform::shutdown_socket(s);
    }
    return false;
}

}  // namespace rako
