// Process helpers for the launch tests.
#pragma once

#include <cstdint>

namespace rako::test {

uint32_t own_process_id();
// True while a process with this id exists and has not been reaped.
bool process_exists(uint32_t pid);
// Ends a process abruptly, as a crash would.
void kill_process(uint32_t pid);

}  // namespace rako::test
