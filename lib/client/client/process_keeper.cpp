#include "client/process_keeper.h"

#include <cstdio>

#include "RAKO.h"
#include "client/timeouts.h"
#include "platform/platform.h"

namespace rako {

namespace {
constexpr size_t kMaxCommandLine = 2048;
constexpr Timeout kIdeReadyTimeoutMs{10000};
constexpr uint32_t kPortCheckMs = 10;

bool port_accepts(int32_t port) {
    platform::Socket probe = platform::connect_loopback(port);
    if (probe == platform::kNoSocket) return false;
    platform::close_socket(probe);
    return true;
}
}  // namespace

int32_t ProcessKeeper::LaunchFrom(const char* ide_path, int32_t mode, int32_t port) {
    if (!platform::path_exists(ide_path)) return RAKO_STATUS_INVALID_PARAM;
    // The command line the launch will build must fit the system's limit.
    const int n = std::snprintf(nullptr, 0, "\"%s\" -j%d -s%d", ide_path, mode, port);
    if (n < 0 || size_t(n) > kMaxCommandLine) return RAKO_STATUS_INVALID_PARAM;
    {
        LockGuard g(lock_);
        ide_path_ = ide_path;
        mode_ = mode;
    }
    auto_launch_ = true;
    return RAKO_STATUS_SUCCESS;
}

bool ProcessKeeper::Launch(int32_t port, const std::atomic<bool>& cancel) {
    LockGuard g(lock_);
    return process_.Start(ide_path_, mode_, port, kIdeReadyTimeoutMs, cancel);
}

bool ProcessKeeper::WaitPortFree(int32_t port, int32_t grace_ms, const std::atomic<bool>& cancel) {
    const uint32_t start = platform::tick_ms();
    bool held = true;
    while ((held = port_accepts(port)) && platform::tick_ms() - start < uint32_t(grace_ms) && !cancel) {
        platform::sleep_ms(kPortCheckMs);
    }
    return !held;
}

}  // namespace rako
