#include "process_tools.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fstream>
#include <string>
#include <unistd.h>
#endif

namespace rako::test {

#ifdef _WIN32
uint32_t own_process_id() { return GetCurrentProcessId(); }

bool process_exists(uint32_t pid) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!h) return false;
    DWORD code = 0;
    bool alive = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return alive;
}

void kill_process(uint32_t pid) {
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
        TerminateProcess(h, 9);
        CloseHandle(h);
    }
}
#else
uint32_t own_process_id() { return uint32_t(getpid()); }

bool process_exists(uint32_t pid) {
    // A zombie still answers kill(0); reaped processes do not.
    return ::kill(pid_t(pid), 0) == 0;
}

void kill_process(uint32_t pid) { ::kill(pid_t(pid), SIGKILL); }
#endif

}  // namespace rako::test
