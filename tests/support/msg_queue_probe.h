// Which threads sleep on a queue: a test waits for the thread it means to
// wake to be asleep before it acts.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "client/msg_queue.h"

namespace rako {

struct MsgQueueProbe {
    static bool Asleep(const CDr3MsgQueue& q, uint64_t readers, uint64_t writers) {
        const uint64_t sleepers = q.sleepers_.load();
        return sleepers % CDr3MsgQueue::kWriterSleeps == readers && sleepers / CDr3MsgQueue::kWriterSleeps == writers;
    }
};

// True once exactly that many readers and writers sleep on q.
inline bool comes_to_sleep(const CDr3MsgQueue& q, uint64_t readers, uint64_t writers) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!MsgQueueProbe::Asleep(q, readers, writers)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace rako
