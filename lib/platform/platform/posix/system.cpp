// Time, thread identity, files, the message box and page reservation.
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/platform.h"

namespace rako::platform {

namespace {

uint64_t monotonic_ms() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

}  // namespace

uint32_t tick_ms() { return static_cast<uint32_t>(monotonic_ms()); }

ThreadSlot::ThreadSlot(void (*ending)(void*)) {
    pthread_key_t key;
    ok_ = ::pthread_key_create(&key, ending) == 0;
    key_ = ok_ ? uintptr_t(key) : 0;
}

void* ThreadSlot::Get() const { return ok_ ? ::pthread_getspecific(pthread_key_t(key_)) : nullptr; }

bool ThreadSlot::Set(void* value) { return ok_ && ::pthread_setspecific(pthread_key_t(key_), value) == 0; }

void sleep_ms(uint32_t ms) {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

bool path_exists(const char* path) {
    struct stat st;
    return path && ::stat(path, &st) == 0;
}

void error_box(const char* text, const char* caption) {
    // One line: the caption, then the text without its own line ends.
    const char* t = text ? text : "";
    size_t len = std::strlen(t);
    while (len > 0 && (t[len - 1] == '\n' || t[len - 1] == '\r')) --len;
    std::fprintf(stderr, "%s: %.*s\n", caption ? caption : "", static_cast<int>(len), t);
}

void* reserve_pages(size_t bytes) {
    if (bytes == 0) return nullptr;
    // Anonymous pages read as zero and take no memory until written.
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void release_pages(void* p, size_t bytes) {
    if (p && bytes) ::munmap(p, bytes);
}

}  // namespace rako::platform
