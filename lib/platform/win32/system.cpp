// Time, thread identity, files, the message box and page reservation.
#include "platform/win32/socket_util.h"

namespace rako::platform {

// Unique among the threads that are alive, which is what telling a worker
// thread from its callers needs.
uint32_t current_thread_id() { return ::GetCurrentThreadId(); }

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
