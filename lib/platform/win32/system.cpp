// Time, thread identity, files, the message box and page reservation.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <new>


#include "platform/platform.h"

namespace rako::platform {

uint32_t tick_ms() {
    // The performance counter, not GetTickCount: that one advances in steps
    // of the timer tick (about 16 ms), which time-outs and log stamps would
    // inherit.
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    const int64_t c = now.QuadPart;
    return static_cast<uint32_t>((c / frequency) * 1000 + (c % frequency) * 1000 / frequency);
}

namespace {

struct ExitCall {
    void (*ending)(void*);
    void* value;
};

void NTAPI run_exit_call(void* p) {
    auto* call = static_cast<ExitCall*>(p);
    call->ending(call->value);
    delete call;
}

// A fiber-local slot whose callback Windows runs as each thread ends. Not a
// thread-local destructor: with the emulated thread-local storage of this
// tool chain those may run after the storage they use is gone.
DWORD exit_slot() {
    static const DWORD slot = ::FlsAlloc(&run_exit_call);
    return slot;
}

}  // namespace

bool call_at_thread_exit(void (*ending)(void*), void* value) {
    const DWORD slot = exit_slot();
    if (slot == FLS_OUT_OF_INDEXES) return false;
    auto* call = static_cast<ExitCall*>(::FlsGetValue(slot));
    if (!call) {
        call = new (std::nothrow) ExitCall{};
        if (!call) return false;
        if (!::FlsSetValue(slot, call)) {
            delete call;
            return false;
        }
    }
    call->ending = ending;
    call->value = value;
    return true;
}

void sleep_ms(uint32_t ms) {
    // Sleep can end up to a timer tick early; sleep again for what is left.
    const uint32_t start = tick_ms();
    for (uint32_t spent = 0; spent < ms; spent = tick_ms() - start) ::Sleep(ms - spent);
}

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
