/*
 * Writes a line to standard error if its level is within one process-wide atomic threshold.
 */
#include "sim/log.h"

#include <atomic>
#include <cstdio>

namespace rako::sim {

namespace {
std::atomic<int> g_level{0};
}

void set_log_level(int level) { g_level = level; }

bool log_enabled(LogLevel level) { return int(level) <= g_level.load(); }

void log_line(LogLevel level, std::string_view text) {
    if (!log_enabled(level)) return;
    // The precision bounds the print, since a string_view need not end in a null.
    std::fprintf(stderr, "rako-sim: %.*s\n", int(text.size()), text.data());
}

}  // namespace rako::sim
