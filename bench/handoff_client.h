// The floor of any design in which one thread reads the socket and hands
// each reply to the thread that waits for it: the same exchange as
// RawClient, but a reader thread blocked in recv takes the reply into its
// own buffer, copies it to the waiting thread's and wakes it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "raw_client.h"

namespace rako::bench {

class HandoffClient {
public:
    explicit HandoffClient(int port);
    ~HandoffClient();
    HandoffClient(const HandoffClient&) = delete;
    HandoffClient& operator=(const HandoffClient&) = delete;

    // Throws when the stream fails.
    void exchange(const void* request, size_t request_len, void* reply, size_t reply_len);

private:
    void read_loop();

    RawClient stream_;
    std::unique_ptr<unsigned char[]> stage_;
    std::mutex lock_;
    std::condition_variable handed_over_;
    unsigned char* destination_ = nullptr;  // set while an exchange waits
    size_t wanted_ = 0;
    bool done_ = false;
    bool failed_ = false;
    std::thread reader_;
};

}  // namespace rako::bench
