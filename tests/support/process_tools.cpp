#include "process_tools.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <algorithm>
#include <csignal>
#include <filesystem>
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

uint32_t find_process_with_args(const std::vector<std::string>&) { return 0; }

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

uint32_t find_process_with_args(const std::vector<std::string>& args) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::vector<std::string> argv;
        for (std::string a; std::getline(in, a, '\0');) argv.push_back(a);
        bool all = !argv.empty();
        for (const auto& want : args) all = all && std::find(argv.begin(), argv.end(), want) != argv.end();
        if (all && process_exists(uint32_t(std::stoul(name)))) return uint32_t(std::stoul(name));
    }
    return 0;
}
#endif

}  // namespace rako::test
