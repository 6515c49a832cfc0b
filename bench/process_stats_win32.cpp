// What the process uses, from the Windows process accounting.
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <stdexcept>

#include "process_stats.h"

namespace rako::bench {

// Adds kernel and user time over all threads, so it can grow faster than the wall clock.
// 20,000,000 kernel and 10,000,000 user ticks give 3.0 seconds. The creation and exit times are
// unused, but the call needs somewhere to put them.
double process_cpu_seconds() {
    FILETIME created, ended, kernel, user;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user))
        throw std::runtime_error("no process times");
    auto ticks = [](FILETIME f) { return (uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return double(ticks(kernel) + ticks(user)) * 1e-7;  // 100 ns units
}

size_t resident_bytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        throw std::runtime_error("no process memory counters");
    return counters.WorkingSetSize;
}

}  // namespace rako::bench
