// Thread identity, the same on every system.
#include <atomic>

#include "platform/platform.h"

namespace rako::platform {

uint32_t current_thread_id() {
    // A counter rather than the system's thread id: systems hand an ended
    // thread's id to a new thread, and a reused id could pass for a worker
    // thread or find another thread's error record.
    static std::atomic<uint32_t> next{0};
    thread_local uint32_t id = 0;
    while (id == 0) id = next.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}

}  // namespace rako::platform
