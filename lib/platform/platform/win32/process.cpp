// Starting, watching and ending the IDE process.
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "platform/probe_backoff.h"

namespace rako::platform {

namespace {

constexpr char kCommandLine[] = "\"%s\" -j%d -s%d";
// TerminateProcess only starts the end; the port is free once it is done.
constexpr DWORD kEndWaitMs = 5000;

HANDLE process_handle(const Process& p) { return reinterpret_cast<HANDLE>(p.handle); }

bool has_exited(const Process& p) { return ::WaitForSingleObject(process_handle(p), 0) != WAIT_TIMEOUT; }

// Waits that a cancel request ends are made of slices this long.
constexpr DWORD kWatchIntervalMs = 10;

DWORD slice(int timeout_ms, uint32_t start, DWORD most) {
    if (timeout_ms < 0) return most;
    const uint32_t spent = tick_ms() - start;
    if (spent >= static_cast<uint32_t>(timeout_ms)) return 0;
    const uint32_t left = static_cast<uint32_t>(timeout_ms) - spent;
    return left < most ? DWORD(left) : most;
}

// Readiness of a program without a message queue: it accepts on the port.
// The pause between probes is a wait on the process, so an exit ends the
// wait at once.
bool wait_until_accepting(const Process& p, int port, int timeout_ms, uint32_t start, const std::atomic<bool>& cancel) {
    ProbeBackoff backoff;
    for (;;) {
        if (cancel.load()) return false;
        Socket probe = connect_loopback(port);
        if (probe != kNoSocket) {
            close_socket(probe);
            // Another program may hold the port (the IDE then cannot listen
            // and exits): only an answer while the IDE still runs counts.
            return !has_exited(p);
        }
        const DWORD step = backoff.Next();
        for (DWORD waited = 0; waited < step && !cancel.load(); waited += kWatchIntervalMs) {
            const DWORD pause = slice(timeout_ms, start, std::min<DWORD>(kWatchIntervalMs, step - waited));
            if (pause == 0) return false;
            if (::WaitForSingleObject(process_handle(p), pause) != WAIT_TIMEOUT) return false;
        }
    }
}

}  // namespace

bool start_ide(const std::string& path, int mode, int port, Process& out) {
    out = Process{};
    // A quote would end the quoted program name early and turn the rest of
    // the path into arguments; Windows paths cannot contain one anyway.
    if (path.empty() || path.find('"') != std::string::npos) return false;
    int len = std::snprintf(nullptr, 0, kCommandLine, path.c_str(), mode, port);
    if (len < 0) return false;
    // CreateProcessA may write into the command line, so it gets a copy.
    std::vector<char> line(static_cast<size_t>(len) + 1);
    std::snprintf(line.data(), line.size(), kCommandLine, path.c_str(), mode, port);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return false;
    }
    out.handle = reinterpret_cast<intptr_t>(info.hProcess);
    out.thread = reinterpret_cast<intptr_t>(info.hThread);
    out.id = info.dwProcessId;
    return true;
}

bool wait_ide_ready(Process& p, int port, int timeout_ms, const std::atomic<bool>& cancel) {
    if (!p.Running() || !p.handle) return false;
    const uint32_t start = tick_ms();
    DWORD idle;
    // In slices, so that a cancel is seen at once.
    do {
        if (cancel.load()) return false;
        const DWORD pause = slice(timeout_ms, start, kWatchIntervalMs);
        if (pause == 0) return false;
        idle = ::WaitForInputIdle(process_handle(p), pause);
    } while (idle == WAIT_TIMEOUT);
    if (idle == 0) return true;
    // WAIT_FAILED: WaitForInputIdle returns it at once for a program without
    // a message queue (a console program never becomes "idle for input"),
    // and for one that has already ended. A running one is ready once it
    // accepts on its port, the same test as on POSIX.
    if (has_exited(p)) return false;
    return wait_until_accepting(p, port, timeout_ms, start, cancel);
}

bool wait_process_end(Process& p, int timeout_ms) {
    if (!p.handle) return true;
    return ::WaitForSingleObject(process_handle(p), timeout_ms < 0 ? 0 : DWORD(timeout_ms)) != WAIT_TIMEOUT;
}

void end_process(Process& p) {
    // The handle keeps the process object, and with it its id, from being
    // reused, so ending an already finished process hits nothing else.
    if (p.handle) {
        HANDLE h = process_handle(p);
        ::TerminateProcess(h, 0);
        ::WaitForSingleObject(h, kEndWaitMs);
        ::CloseHandle(h);
    }
    if (p.thread) ::CloseHandle(reinterpret_cast<HANDLE>(p.thread));
    p = Process{};
}

}  // namespace rako::platform
