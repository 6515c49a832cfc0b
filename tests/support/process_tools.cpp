/*
 * Starts, finds, waits for and ends processes for the launch tests, with one implementation for
 * Windows and one for POSIX behind the same functions. start_program fills a Program that must
 * later go through wait_program or end_program: these give the system's resource back and reset
 * the Program, so a zero handle means that nothing is left to wait for. The classes at the end set
 * variables in this process's environment, which started programs inherit, and read the record
 * file those programs write.
 */
#include "process_tools.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <spawn.h>
#  include <sys/wait.h>
#  include <unistd.h>

#  include <algorithm>
#  include <chrono>
#  include <csignal>
#  include <thread>

extern char** environ;
#endif

namespace rako::test {

#ifdef _WIN32
uint32_t own_process_id() { return GetCurrentProcessId(); }

bool process_exists(uint32_t pid) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!h) return false;
    DWORD code = 0;
    // An ended process can still be opened while a handle to it is left somewhere, so it counts as
    // alive only if its exit code also reads STILL_ACTIVE.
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

std::string quoted_argument(const std::string& arg) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // A run of backslashes matters only before a quote. For a, backslash, quote, b the run is
        // 1, so 1 * 2 + 1 = 3 backslashes go out before the quote; before another character the
        // run goes out unchanged.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // A run at the end lands before the closing quote and is doubled, or its last backslash would
    // escape that quote.
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

bool start_program(const std::vector<std::string>& args, Program& out) {
    out = Program{};
    if (args.empty()) return false;
    std::string line;
    for (const auto& a : args) line += (line.empty() ? "" : " ") + quoted_argument(a);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return false;
    CloseHandle(info.hThread);
    out.handle = reinterpret_cast<intptr_t>(info.hProcess);
    out.id = info.dwProcessId;
    return true;
}

std::optional<int> wait_program(Program& p, int timeout_ms) {
    if (!p.handle) return std::nullopt;
    HANDLE h = reinterpret_cast<HANDLE>(p.handle);
    DWORD code = 0;
    // After a time-out the handle stays open and p unchanged, so the caller can wait again or call
    // end_program.
    if (WaitForSingleObject(h, DWORD(timeout_ms)) != WAIT_OBJECT_0 || !GetExitCodeProcess(h, &code))
        return std::nullopt;
    CloseHandle(h);
    p = Program{};
    return int(code);
}

void end_program(Program& p) {
    if (!p.handle) return;
    HANDLE h = reinterpret_cast<HANDLE>(p.handle);
    TerminateProcess(h, 9);
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
    p = Program{};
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

bool start_program(const std::vector<std::string>& args, Program& out) {
    out = Program{};
    if (args.empty()) return false;
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    // The pointers are taken once copies is complete; growing it afterwards could leave them
    // dangling.
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    out.handle = pid;
    out.id = uint32_t(pid);
    return true;
}

std::optional<int> wait_program(Program& p, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (p.handle > 0) {
        int status = 0;
        // waitpid gives 0 while the child runs. Once it gives the pid, the child is reaped and its
        // id may be used again, so p is reset. The deadline is tested after this, so a time-out of
        // 0 still checks once.
        if (::waitpid(pid_t(p.handle), &status, WNOHANG) == pid_t(p.handle)) {
            p = Program{};
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

void end_program(Program& p) {
    // kill would take 0 as the caller's own process group, so an empty Program must stop here. The
    // waitpid below reaps the killed child, which process_exists would otherwise still report.
    if (p.handle <= 0) return;
    ::kill(pid_t(p.handle), SIGKILL);
    ::waitpid(pid_t(p.handle), nullptr, 0);
    p = Program{};
}
#endif

namespace {
void set_environment(const std::string& name, const char* value) {
#ifdef _WIN32
    // An empty value removes the variable here, while setenv below keeps it set but empty.
    _putenv_s(name.c_str(), value ? value : "");
#else
    if (value)
        setenv(name.c_str(), value, 1);
    else
        unsetenv(name.c_str());
#endif
}
}  // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, const std::string& value) : name_(std::move(name)) {
    set_environment(name_, value.c_str());
}

ScopedEnvironment::~ScopedEnvironment() { set_environment(name_, nullptr); }

LaunchRecord::LaunchRecord(const std::string& tag)
    : path_(std::filesystem::temp_directory_path().string() + "/rako_record_" + std::to_string(own_process_id()) + "_" +
            tag) {
    // An earlier process with the same id and tag may have left a file, whose lines would count as
    // new ones.
    std::remove(path_.c_str());
    set_environment("RAKO_TEST_IDE_RECORD", path_.c_str());
}

std::vector<std::string> LaunchRecord::Lines() const {
    std::ifstream in(path_);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

std::vector<uint32_t> LaunchRecord::Pids() const {
    std::vector<uint32_t> out;
    for (const std::string& l : Lines())
        if (l.rfind("pid ", 0) == 0) out.push_back(uint32_t(std::stoul(l.substr(4))));
    return out;
}

bool LaunchRecord::HasLine(const std::string& line) const {
    for (const std::string& l : Lines())
        if (l == line) return true;
    return false;
}

}  // namespace rako::test
