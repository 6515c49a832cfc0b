// Starting, watching and ending the IDE process. The IDE is executed
// directly, never through a shell, so its path and arguments reach it
// exactly as given.
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/platform.h"
#include "platform/probe_backoff.h"

extern char** environ;

namespace rako::platform {

namespace {

// How often a waiting thread looks at a cancel request or a process's end.
constexpr uint32_t kWatchIntervalMs = 5;

// Spawn settings that give the IDE a clean start whatever the host did to
// its own process: only descriptors 0, 1 and 2, no blocked signals, the
// default action for every signal (hosts often ignore SIGPIPE, SIGINT or
// SIGTERM, and an IDE that inherited that could not be stopped), and a
// process group of its own, so that what the IDE starts (a wrapper script's
// real IDE) is ended with it, and a Ctrl+C meant for the host does not
// reach it first.
struct SpawnSettings {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    bool ok = false;

    SpawnSettings() {
        if (posix_spawn_file_actions_init(&actions) != 0) return;
        if (posix_spawnattr_init(&attributes) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return;
        }
        sigset_t none, defaults;
        sigemptyset(&none);
        sigfillset(&defaults);
        sigdelset(&defaults, SIGKILL);
        sigdelset(&defaults, SIGSTOP);
        ok = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
             posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
             posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
             posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
             posix_spawnattr_setflags(&attributes,
                                      POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP) == 0;
        if (!ok) Release();
    }
    ~SpawnSettings() {
        if (ok) Release();
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

  private:
    void Release() {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
};

// True when the process has ended (it is reaped now, or was before). What
// it left running in its group is ended first, while the unreaped process
// still holds the group's id.
bool reap_if_exited(Process& p) {
    if (p.handle <= 0) return true;
    const pid_t pid = static_cast<pid_t>(p.handle);
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
        ::kill(-pid, SIGKILL);
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) return false;
    // Reaped now, or not our child any more (a host that ignores SIGCHLD
    // has it reaped by the system): either way its id is no longer ours.
    p.handle = 0;
    return true;
}

}  // namespace

bool start_ide(const std::string& path, int mode, int port, Process& out) {
    out = Process{};
    if (path.empty()) return false;
    char mode_arg[16];
    char port_arg[16];
    std::snprintf(mode_arg, sizeof mode_arg, "-j%d", mode);
    std::snprintf(port_arg, sizeof port_arg, "-s%d", port);
    char* argv[] = {const_cast<char*>(path.c_str()), mode_arg, port_arg, nullptr};

    SpawnSettings settings;
    if (!settings.ok) return false;
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), &settings.actions, &settings.attributes, argv, environ) != 0) return false;
    out.handle = pid;
    out.id = static_cast<uint32_t>(pid);
    return true;
}

bool wait_ide_ready(Process& p, int port, int timeout_ms, const std::atomic<bool>& cancel) {
    if (!p.Running()) return false;
    const uint32_t start = tick_ms();
    ProbeBackoff backoff;
    for (;;) {
        if (cancel.load() || reap_if_exited(p)) return false;
        Socket probe = connect_loopback(port);
        if (probe != kNoSocket) {
            close_socket(probe);
            // Another program may hold the port (the IDE then cannot listen
            // and exits): only an answer while the IDE still runs counts.
            return !reap_if_exited(p);
        }
        const uint32_t elapsed = tick_ms() - start;
        if (timeout_ms >= 0 && elapsed >= static_cast<uint32_t>(timeout_ms)) return false;
        uint32_t pause = backoff.Next();
        if (timeout_ms >= 0) pause = std::min(pause, static_cast<uint32_t>(timeout_ms) - elapsed);
        // In slices, so that a cancel or the IDE's exit is seen at once.
        for (uint32_t slept = 0; slept < pause; slept += kWatchIntervalMs) {
            if (cancel.load() || reap_if_exited(p)) return false;
            sleep_ms(std::min(pause - slept, kWatchIntervalMs));
        }
    }
}

bool wait_process_end(Process& p, int timeout_ms) {
    const uint32_t start = tick_ms();
    while (!reap_if_exited(p)) {
        if (tick_ms() - start >= static_cast<uint32_t>(timeout_ms < 0 ? 0 : timeout_ms)) return false;
        sleep_ms(kWatchIntervalMs);
    }
    return true;
}

void end_process(Process& p) {
    // Only a child that has not been reaped still owns its id, and with it
    // the id of its process group; signalling anything else could hit an
    // unrelated process.
    if (!reap_if_exited(p)) {
        const pid_t pid = static_cast<pid_t>(p.handle);
        ::kill(-pid, SIGKILL);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    p = Process{};
}

}  // namespace rako::platform
