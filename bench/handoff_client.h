// The floor of any design in which one thread reads the socket and hands
// each reply to the thread that waits for it: the same exchange as
// RawClient, but a reader thread blocked in recv takes the reply into its
// own buffer, copies it to the waiting thread's and wakes it, with the
// cheapest wake-up there is (a gate on a futex: one system call to wake,
// none after waking).
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>

#include "platform/platform.h"
#include "raw_client.h"

namespace rako::bench {

class HandoffClient {
  public:
    explicit HandoffClient(int port);
    ~HandoffClient();
    HandoffClient(const HandoffClient&) = delete;
    HandoffClient& operator=(const HandoffClient&) = delete;

    // Throws when the stream fails.
    void Exchange(const void* request, size_t request_len, void* reply, size_t reply_len);

  private:
    void ReadLoop();

    RawClient stream_;
    std::unique_ptr<unsigned char[]> stage_;
    // Set before the request is sent, taken by the reader with the reply.
    std::atomic<unsigned char*> destination_{nullptr};
    std::atomic<size_t> wanted_{0};
    std::atomic<bool> failed_{false};
    platform::Gate handed_over_{false};
    std::thread reader_;
};

}  // namespace rako::bench
