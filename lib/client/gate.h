// A counting semaphore with a maximum count of 1: release() on a gate that
// already holds its permit keeps one permit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace rako {

class Gate {
public:
    explicit Gate(bool initially_open) : open_(initially_open) {}

    void release() {
        {
            std::lock_guard<std::mutex> g(m_);
            open_ = true;
        }
        cv_.notify_one();
    }
    bool try_acquire() {
        std::lock_guard<std::mutex> g(m_);
        if (!open_) return false;
        open_ = false;
        return true;
    }
    // timeout_ms: 0 polls, negative waits without limit.
    bool acquire(int32_t timeout_ms) {
        // A poll must not enter the timed wait: that is a system call (and a
        // contended unlock after it) each time the worker checks its signal.
        if (timeout_ms == 0) return try_acquire();
        std::unique_lock<std::mutex> g(m_);
        if (timeout_ms < 0) {
            cv_.wait(g, [this] { return open_; });
        } else if (!cv_.wait_for(g, std::chrono::milliseconds(timeout_ms), [this] { return open_; })) {
            return false;
        }
        open_ = false;
        return true;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_;
};

}  // namespace rako
