/*
 * Reads the process's CPU time and resident memory from the system, throwing when either is
 * unavailable.
 */
#include "process_stats.h"

#include <unistd.h>

#include <ctime>
#include <fstream>
#include <stdexcept>

namespace rako::bench {

double process_cpu_seconds() {
    timespec ts{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) throw std::runtime_error("no process CPU clock");
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

size_t resident_bytes() {
    // statm: total program size, then resident pages.
    std::ifstream statm("/proc/self/statm");
    size_t size_pages = 0, resident_pages = 0;
    if (!(statm >> size_pages >> resident_pages)) throw std::runtime_error("cannot read /proc/self/statm");
    // The kernel counts in pages: 2,500 pages of 4,096 bytes give 10,240,000 bytes.
    return resident_pages * size_t(::sysconf(_SC_PAGESIZE));
}

}  // namespace rako::bench
