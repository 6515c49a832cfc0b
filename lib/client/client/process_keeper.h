// The IDE a connection launches: how it is started (its path and mode),
// whether a lost connection launches it again, and the process itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "client/launched_process.h"
#include "platform/mutex.h"

namespace rako {

class ProcessKeeper {
  public:
    // Launching from now on starts `"<ide_path>" -j<mode> -s<port>`: on
    // open and after every loss. INVALID_PARAM when the path does not exist
    // or the command line would be too long (nothing changes then).
    [[nodiscard]] int32_t LaunchFrom(const char* ide_path, int32_t mode, int32_t port) EXCLUDES(lock_);
    // The connection was opened to an IDE that runs already: nothing is launched.
    void LaunchNothing() { auto_launch_ = false; }
    bool AutoLaunch() const { return auto_launch_.load(); }
    // Ends the IDE launched before, starts it anew and waits until it
    // accepts on port (false when it did not, or cancel became true).
    [[nodiscard]] bool Launch(int32_t port, const std::atomic<bool>& cancel) EXCLUDES(lock_);
    // Gives the launched IDE, if it runs, up to grace_ms to end on its own,
    // then ends it.
    void End(int grace_ms = 0) { process_.End(grace_ms); }
    // An IDE asked to exit may close the stream a moment before it stops
    // listening. True once nothing accepts on port any more; false when
    // something still does after grace_ms (or cancel became true).
    [[nodiscard]] static bool WaitPortFree(int32_t port, int32_t grace_ms, const std::atomic<bool>& cancel);

  private:
    Mutex lock_;
    std::string ide_path_ GUARDED_BY(lock_);
    int32_t mode_ GUARDED_BY(lock_) = 0;
    std::atomic<bool> auto_launch_{false};
    LaunchedProcess process_;
};

}  // namespace rako
