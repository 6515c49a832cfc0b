// Diagnostic lines on standard error, filtered by the level chosen on the
// command line. Never carries anything but protocol facts.
#pragma once

#include <string_view>

namespace rako::sim {

enum class LogLevel { Error = 0, Info = 1, Trace = 2 };

void set_log_level(int level);
bool log_enabled(LogLevel level);
void log_line(LogLevel level, std::string_view text);

}  // namespace rako::sim
