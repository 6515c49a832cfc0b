#include "signals.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "launched_ide.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace rako::cli {

namespace {

std::function<void(Exit)> g_on_interrupt;
std::atomic<int> g_signals{0};
std::atomic<int> g_first_exit{int(Exit::Interrupted)};

[[noreturn]] void exit_at_once() {
    end_launched_ide();
    std::_Exit(g_first_exit.load());
}

}  // namespace

#ifdef _WIN32

namespace {

// Windows runs console control handlers on a thread of their own.
BOOL WINAPI on_control(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    if (g_signals.fetch_add(1) > 0) exit_at_once();
    if (g_on_interrupt) g_on_interrupt(Exit::Interrupted);
    return TRUE;
}

}  // namespace

InterruptHandler::InterruptHandler(std::function<void(Exit)> on_interrupt) {
    g_on_interrupt = std::move(on_interrupt);
    SetConsoleCtrlHandler(on_control, TRUE);
}

InterruptHandler::~InterruptHandler() { SetConsoleCtrlHandler(on_control, FALSE); }

// Ignoring Ctrl+C is inherited by programs started meanwhile.
ChildrenIgnoreInterrupts::ChildrenIgnoreInterrupts() { SetConsoleCtrlHandler(nullptr, TRUE); }
ChildrenIgnoreInterrupts::~ChildrenIgnoreInterrupts() { SetConsoleCtrlHandler(nullptr, FALSE); }

#else

namespace {

int g_pipe[2] = {-1, -1};
std::thread g_watcher;
constexpr char kFirst = 'i';
constexpr char kAgain = 'x';
constexpr char kQuit = 'q';

void post(char c) {
    ssize_t n = ::write(g_pipe[1], &c, 1);
    (void)n;
}

// Only async-signal-safe calls: the work is done by the watcher thread.
extern "C" void on_signal(int signal) {
    if (g_signals.fetch_add(1) > 0) {
        post(kAgain);
        return;
    }
    g_first_exit.store(128 + signal);
    post(kFirst);
}

void watch() {
    for (;;) {
        char c = 0;
        ssize_t n = ::read(g_pipe[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == kQuit) return;
        if (c == kAgain) exit_at_once();
        if (g_on_interrupt) g_on_interrupt(Exit(g_first_exit.load()));
    }
}

void set_handler(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

InterruptHandler::InterruptHandler(std::function<void(Exit)> on_interrupt) {
    g_on_interrupt = std::move(on_interrupt);
    // A closed standard output shows as a failed write (EPIPE).
    ::signal(SIGPIPE, SIG_IGN);
    if (::pipe(g_pipe) != 0) return;
    ::fcntl(g_pipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(g_pipe[1], F_SETFD, FD_CLOEXEC);
    g_watcher = std::thread(watch);
    set_handler(on_signal);
}

InterruptHandler::~InterruptHandler() {
    if (g_pipe[1] < 0) return;
    set_handler(SIG_DFL);
    post(kQuit);
    if (g_watcher.joinable()) g_watcher.join();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

#endif

}  // namespace rako::cli
