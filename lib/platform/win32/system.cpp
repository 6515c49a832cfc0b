// Time, thread identity, files, the message box and page reservation.
#include <atomic>

#include "platform/win32/socket_util.h"

namespace rako::platform {

uint32_t current_thread_id() {
    // A counter rather than GetCurrentThreadId: Windows hands a thread's id
    // to a new thread as soon as it ends, and a reused id could pass for a
    // worker thread or find another thread's error record.
    static std::atomic<uint32_t> next{0};
    thread_local uint32_t id = 0;
    while (id == 0) id = next.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}

uint32_t tick_ms() { return ::GetTickCount(); }

void sleep_ms(uint32_t ms) { ::Sleep(ms); }

bool path_exists(const char* path) { return path && ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

void error_box(const char* text, const char* caption) { ::MessageBoxA(nullptr, text, caption, MB_OK); }

void* reserve_pages(size_t bytes) {
    if (bytes == 0) return nullptr;
    // Committed pages read as zero and take no physical memory until written.
    return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void release_pages(void* p, size_t) {
    if (p) ::VirtualFree(p, 0, MEM_RELEASE);
}

}  // namespace rako::platform
