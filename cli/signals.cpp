#include "signals.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>

#include "launched_ide.h"

#ifdef _WIN32
#  include <windows.h>
#else
#  include <pthread.h>
#  include <signal.h>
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

// The signals are taken by the watcher with sigwait, never by a handler on
// whatever thread the system picks: such a thread may sit in a call (an
// accept, say) that a sanitizer's runtime does not interrupt, and would hold
// the signal back for as long as it waits.
sigset_t g_ours;
sigset_t g_mask_before;
std::thread g_watcher;
pthread_t g_watcher_id;
std::atomic<bool> g_quitting{false};

// Runs only on a thread that was started before the signals were blocked:
// it hands the signal to the watcher (pthread_kill is async-signal-safe).
extern "C" void on_signal(int signal) { pthread_kill(g_watcher_id, signal); }

void watch() {
    for (;;) {
        int signal = 0;
        if (sigwait(&g_ours, &signal) != 0) continue;
        if (g_quitting.load()) return;
        if (g_signals.fetch_add(1) > 0) exit_at_once();
        g_first_exit.store(128 + signal);
        if (g_on_interrupt) g_on_interrupt(Exit(128 + signal));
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

InterruptHandler::InterruptHandler(std::function<void(Exit)> on_interrupt) {
    g_on_interrupt = std::move(on_interrupt);
    // A closed standard output shows as a failed write (EPIPE).
    ::signal(SIGPIPE, SIG_IGN);
    sigemptyset(&g_ours);
    sigaddset(&g_ours, SIGINT);
    sigaddset(&g_ours, SIGTERM);
    // Blocked here before the watcher starts, so that it and every thread
    // started from here on leave the signals pending for sigwait.
    pthread_sigmask(SIG_BLOCK, &g_ours, &g_mask_before);
    g_quitting = false;
    g_watcher = std::thread(watch);
    g_watcher_id = g_watcher.native_handle();
    set_handler(on_signal);
}

InterruptHandler::~InterruptHandler() {
    set_handler(SIG_DFL);
    g_quitting = true;
    pthread_kill(g_watcher_id, SIGTERM);
    if (g_watcher.joinable()) g_watcher.join();
    pthread_sigmask(SIG_SETMASK, &g_mask_before, nullptr);
}

#endif

}  // namespace rako::cli
