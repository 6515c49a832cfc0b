// Process helpers for the launch tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rako::test {

uint32_t own_process_id();
// True while a process with this id exists and has not been reaped.
bool process_exists(uint32_t pid);
// Ends a process abruptly, as a crash would.
void kill_process(uint32_t pid);
// A running process whose command line holds every one of the given
// arguments, or 0 (also where processes cannot be listed).
uint32_t find_process_with_args(const std::vector<std::string>& args);

}  // namespace rako::test
