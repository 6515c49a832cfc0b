#include "client/launched_process.h"

namespace rako {

bool LaunchedProcess::Start(const std::string& path, int mode, int port, int timeout_ms,
                            const std::atomic<bool>& cancel) {
    LockGuard g(lock_);
    platform::end_process(process_);
    if (!platform::start_ide(path, mode, port, process_)) return false;
    return platform::wait_ide_ready(process_, port, timeout_ms, cancel);
}

bool LaunchedProcess::Running() {
    LockGuard g(lock_);
    return process_.Running();
}

void LaunchedProcess::End(int grace_ms) {
    LockGuard g(lock_);
    if (!process_.Running()) return;
    if (grace_ms > 0) platform::wait_process_end(process_, grace_ms);
    platform::end_process(process_);
}

}  // namespace rako
