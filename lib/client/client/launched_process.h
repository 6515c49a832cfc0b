// The IDE process a connection launched. One lock owns the record, so that
// the disconnect of one thread and the shut-down of another never end or
// reap it twice: a second kill or wait on a reaped pid could hit an
// unrelated process that was given the same id.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/mutex.h"
#include "platform/platform.h"

namespace rako {

class LaunchedProcess {
  public:
    LaunchedProcess() = default;
    LaunchedProcess(const LaunchedProcess&) = delete;
    LaunchedProcess& operator=(const LaunchedProcess&) = delete;

    // Ends the one recorded, then starts `"<path>" -j<mode> -s<port>` and
    // waits until it, not another program, accepts on the port (at most
    // timeout_ms, ending early when it exits or cancel becomes true).
    [[nodiscard]] bool Start(const std::string& path, int mode, int port, int timeout_ms,
                             const std::atomic<bool>& cancel) EXCLUDES(lock_);
    bool Running() EXCLUDES(lock_);
    // Gives a running process up to grace_ms to end on its own, then ends it.
    void End(int grace_ms = 0) EXCLUDES(lock_);

  private:
    Mutex lock_;
    platform::Process process_ GUARDED_BY(lock_);
};

}  // namespace rako
