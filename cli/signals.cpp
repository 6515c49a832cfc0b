/*
 * Turns the first interrupt into a call of the function given to InterruptHandler and ends the
 * process on the second, counted in g_signals. On Windows the control handler makes that call
 * itself; on POSIX systems on_signal only writes a byte to a pipe, and a watcher thread reads it
 * and makes the call. The state is global, so only one InterruptHandler may live at a time.
 * ChildrenIgnoreInterrupts replaces the handling for a while and restores it when destroyed.
 */
#include "signals.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "exit_codes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace rako::cli {

namespace {

std::function<void()> g_on_interrupt;
std::atomic<int> g_signals{0};

// _Exit runs no destructors or atexit functions and is async-signal-safe, so on_signal may call it
// too.
[[noreturn]] void exit_at_once() { std::_Exit(int(Exit::Interrupted)); }

}  // namespace

#ifdef _WIN32

namespace {

// Windows runs console control handlers on a thread of their own.
BOOL WINAPI on_control(DWORD event) {
    // FALSE hands other events on to the next handler.
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    // fetch_add returns the count before the addition: 0 for the first event, 1 for the second.
    if (g_signals.fetch_add(1) > 0) exit_at_once();
    if (g_on_interrupt) g_on_interrupt();
    return TRUE;
}

}  // namespace

InterruptHandler::InterruptHandler(std::function<void()> on_interrupt) {
    g_on_interrupt = std::move(on_interrupt);
    SetConsoleCtrlHandler(on_control, TRUE);
}

InterruptHandler::~InterruptHandler() { SetConsoleCtrlHandler(on_control, FALSE); }

// Ignoring Ctrl+C is inherited by programs started meanwhile.
ChildrenIgnoreInterrupts::ChildrenIgnoreInterrupts() { SetConsoleCtrlHandler(nullptr, TRUE); }
ChildrenIgnoreInterrupts::~ChildrenIgnoreInterrupts() { SetConsoleCtrlHandler(nullptr, FALSE); }

#else

namespace {

// -1 marks that no pipe is open; both POSIX destructors go by it.
int g_pipe[2] = {-1, -1};
std::thread g_watcher;
constexpr char kInterrupt = 'i';
constexpr char kQuit = 'q';

// Only async-signal-safe calls: the work is done by the watcher thread.
extern "C" void on_signal(int) {
    if (g_signals.fetch_add(1) > 0) exit_at_once();
    char c = kInterrupt;
    ssize_t n = ::write(g_pipe[1], &c, 1);
    (void)n;
}

void watch() {
    for (;;) {
        char c = 0;
        ssize_t n = ::read(g_pipe[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == kQuit) return;
        if (g_on_interrupt) g_on_interrupt();
    }
}

void set_handler(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // Lets blocking system calls that support it resume after the signal instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

}  // namespace

InterruptHandler::InterruptHandler(std::function<void()> on_interrupt) {
    g_on_interrupt = std::move(on_interrupt);
    if (::pipe(g_pipe) != 0) return;
    ::fcntl(g_pipe[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(g_pipe[1], F_SETFD, FD_CLOEXEC);
    g_watcher = std::thread(watch);
    // Installed last, when the pipe and its reader are ready for the first byte.
    set_handler(on_signal);
}

InterruptHandler::~InterruptHandler() {
    if (g_pipe[1] < 0) return;
    // Removed first, so that later signals do not write to a pipe that is being closed.
    set_handler(SIG_DFL);
    char c = kQuit;
    // The quit byte queues behind an interrupt byte already in the pipe, so that callback still
    // runs before the join.
    ssize_t n = ::write(g_pipe[1], &c, 1);
    (void)n;
    if (g_watcher.joinable()) g_watcher.join();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

// The ignored disposition is what a started program inherits; a handler
// would be reset to the default in it.
ChildrenIgnoreInterrupts::ChildrenIgnoreInterrupts() {
    struct sigaction sa {};
    sa.sa_handler = SIG_IGN;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

ChildrenIgnoreInterrupts::~ChildrenIgnoreInterrupts() {
    if (g_pipe[1] >= 0)
        set_handler(on_signal);
    else
        set_handler(SIG_DFL);
}

#endif

}  // namespace rako::cli
