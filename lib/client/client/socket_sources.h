// The reader's bytes from the connection's socket: the worker's through its
// wait, a command's own read straight from the socket. Either marks the
// stream as one that has brought bytes (see unproven_restart_).
#pragma once

#include <atomic>

#include "client/stream_reader.h"
#include "platform/platform.h"

namespace rako {

class WatchSource final : public ByteSource {
  public:
    WatchSource(platform::SocketWatch& watch, std::atomic<bool>& unproven) : watch_(watch), unproven_(unproven) {}
    long Receive(unsigned char* data, size_t len) override {
        const long n = watch_.Receive(data, len);
        if (n > 0) unproven_ = false;
        return n;
    }

  private:
    platform::SocketWatch& watch_;
    std::atomic<bool>& unproven_;
};

class SocketSource final : public WaitableSource {
  public:
    SocketSource(platform::Socket s, std::atomic<bool>& unproven) : s_(s), unproven_(unproven) {}
    long Receive(unsigned char* data, size_t len) override {
        const long n = platform::receive_waiting(s_, data, len);
        if (n > 0) unproven_ = false;
        return n;
    }
    int WaitReadable(int32_t timeout_ms) override { return platform::wait_readable(s_, timeout_ms); }

  private:
    platform::Socket s_;
    std::atomic<bool>& unproven_;
};

}  // namespace rako
