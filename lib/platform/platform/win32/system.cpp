// Time, thread identity, files, the message box and page reservation.
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/platform.h"

namespace rako::platform {

uint32_t tick_ms() {
    // The performance counter, not GetTickCount: that one advances in steps
    // of the timer tick (about 16 ms), which time-outs and log stamps would
    // inherit.
    static const int64_t kFrequency = [] {
        LARGE_INTEGER f;
        ::QueryPerformanceFrequency(&f);
        return f.QuadPart;
    }();
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    const int64_t c = now.QuadPart;
    return static_cast<uint32_t>((c / kFrequency) * 1000 + (c % kFrequency) * 1000 / kFrequency);
}

namespace {

// Windows hands the slot's callback only the value: the one ending is kept
// here.
void (*slot_ending)(void*) = nullptr;

void NTAPI run_slot_ending(void* value) {
    if (value) slot_ending(value);
}

}  // namespace

// A fiber-local slot, whose callback Windows runs as each thread ends. Not a
// thread-local destructor: with the emulated thread-local storage of this
// tool chain those may run after the storage they use is gone.
ThreadSlot::ThreadSlot(void (*ending)(void*)) {
    if (slot_ending) return;
    const DWORD slot = ::FlsAlloc(&run_slot_ending);
    ok_ = slot != FLS_OUT_OF_INDEXES;
    if (!ok_) return;
    slot_ending = ending;
    key_ = uintptr_t(slot);
}

void* ThreadSlot::Get() const { return ok_ ? ::FlsGetValue(DWORD(key_)) : nullptr; }

bool ThreadSlot::Set(void* value) { return ok_ && ::FlsSetValue(DWORD(key_), value); }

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
