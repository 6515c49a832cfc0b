/*
 * Runs the rako program in a child process for tests and collects what it writes. The constructor
 * puts the given input into a file in a fresh directory, starts the child with its standard
 * streams redirected, and keeps the process in handle_, where 0 means not started or already
 * reaped. Wait clears handle_ once the child has ended, so the destructor kills only a child that
 * is still unreaped before it removes the directory. run_rako does the whole round: start, wait,
 * read both outputs.
 */
#include "rako_process.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#ifdef _WIN32
#  include <windows.h>
#else
#  include <fcntl.h>
#  include <signal.h>
#  include <spawn.h>
#  include <sys/wait.h>
#  include <unistd.h>
extern char** environ;
#endif

#include "process_tools.h"

namespace rako::test {

namespace fs = std::filesystem;

namespace {

// With Windows line ends made plain, so that tests compare lines alike.
std::string read_file(const fs::path& p) {
    // Binary mode leaves the bytes as written, so the loop below decides alone which carriage
    // returns go: "a\r\nb\rc" becomes "a\nb\rc".
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string text = s.str(), plain;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
    return plain;
}

// The process id keeps test programs running side by side apart, and the counter separates
// instances within one program. A directory left by an earlier process with the same id is emptied
// first.
fs::path fresh_dir() {
    static std::atomic<int> counter{0};
    fs::path d =
        fs::temp_directory_path() / ("rako_cli_" + std::to_string(own_process_id()) + "_" + std::to_string(counter++));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

#ifdef _WIN32
// The child can use the handle only if it is marked inheritable. Sharing for read and write lets
// Out and Err open the files while the child still has them open.
HANDLE inheritable(const fs::path& p, bool write) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(p.wstring().c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &sa, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

}  // namespace

RakoProcess::RakoProcess(const std::vector<std::string>& args, const std::string& input, bool to_pipe)
    : dir_(fresh_dir()) {
    // The temporary stream closes at the end of this statement, so the input is on disk before the
    // child opens it.
    std::ofstream(dir_ / "in", std::ios::binary) << input;
    std::vector<std::string> argv = {RAKO_CLI_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
#ifdef _WIN32
    (void)to_pipe;
    std::string line;
    for (const auto& a : argv) line += (line.empty() ? "" : " ") + quoted_argument(a);
    HANDLE in = inheritable(dir_ / "in", false), out = inheritable(dir_ / "out", true),
           err = inheritable(dir_ / "err", true);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        handle_ = reinterpret_cast<intptr_t>(pi.hProcess);
    }
    // The child holds its own inherited copies, so these can go whether or not the start
    // succeeded.
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (dir_ / "in").c_str(), O_RDONLY, 0);
    int out_pipe[2] = {-1, -1};
    // Both ends are close-on-exec; only the copy that dup2 makes as descriptor 1 survives in the
    // child. The child thus never holds the read end, and ClosePipe really leaves it writing to a
    // pipe without a reader.
    if (to_pipe && ::pipe2(out_pipe, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
        pipe_ = out_pipe[0];
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> cargv;
    // cargv points into the strings of argv, which must stay unchanged until the spawn.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ) == 0) handle_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    // While this side kept the write end open, ReadLine would never see the end of the pipe.
    if (out_pipe[1] >= 0) ::close(out_pipe[1]);
#endif
}

RakoProcess::~RakoProcess() {
    if (handle_) {
#ifdef _WIN32
        TerminateProcess(reinterpret_cast<HANDLE>(handle_), 9);
        WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), INFINITE);
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
#else
        ::kill(pid_t(handle_), SIGKILL);
        ::waitpid(pid_t(handle_), nullptr, 0);
#endif
    }
    ClosePipe();
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::optional<int> RakoProcess::Wait(int timeout_ms) {
    if (!handle_) return std::nullopt;
#ifdef _WIN32
    HANDLE h = reinterpret_cast<HANDLE>(handle_);
    DWORD code = 0;
    // On a timeout handle_ stays set, so Wait can be called again and the destructor can still end
    // the process.
    if (WaitForSingleObject(h, DWORD(timeout_ms)) != WAIT_OBJECT_0 || !GetExitCodeProcess(h, &code))
        return std::nullopt;
    CloseHandle(h);
    handle_ = 0;
    return int(code);
#else
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        if (::waitpid(pid_t(handle_), &status, WNOHANG) == pid_t(handle_)) {
            // The process id is free for reuse once reaped; clearing it keeps SendSignal and the
            // destructor from hitting a stranger.
            handle_ = 0;
            // A death by signal is reported as shells do: SIGTERM (15) gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
#endif
}

std::string RakoProcess::Out() const { return read_file(dir_ / "out"); }
std::string RakoProcess::Err() const { return read_file(dir_ / "err"); }

bool RakoProcess::WaitForOutput(const std::string& text, int timeout_ms) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    // The whole file is read again on each round, and at least once even with a timeout of 0.
    while (Out().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void RakoProcess::SendSignal(int signal) {
#ifndef _WIN32
    if (handle_) ::kill(pid_t(handle_), signal);
#else
    (void)signal;
#endif
}

std::optional<std::string> RakoProcess::ReadLine() {
    std::string line;
#ifndef _WIN32
    char c = 0;
    while (pipe_ >= 0) {
        // Reading byte by byte takes nothing beyond the line feed, so the next call starts at the
        // next line without a buffer.
        ssize_t n = ::read(pipe_, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        if (c == '\n') return line;
        line += c;
    }
#endif
    return std::nullopt;
}

void RakoProcess::ClosePipe() {
#ifndef _WIN32
    if (pipe_ >= 0) ::close(pipe_);
#endif
    pipe_ = -1;
}

std::vector<std::string> Ran::OutLines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

Ran run_rako(const std::vector<std::string>& args, const std::string& input, int timeout_ms) {
    RakoProcess p(args, input);
    Ran r;
    // Without a code, exit keeps its -1, and the output written so far is still returned.
    if (auto code = p.Wait(timeout_ms)) r.exit = *code;
    r.out = p.Out();
    r.err = p.Err();
    return r;
}

}  // namespace rako::test
