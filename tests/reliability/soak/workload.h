// What one host thread does on its connection until the deadline: simple
// commands, memory written and read back, breakpoint rounds with
// enumerations, and now and then a build.
#pragma once

#include <chrono>

#include "connection.h"
#include "figures.h"

namespace rako::soak {

// thread_index (0..3) picks the thread's own memory area, breakpoint
// function and expressions, so that any answer can be told apart from
// another thread's.
void run_host_thread(SoakConnection& c, int thread_index, std::chrono::steady_clock::time_point deadline, Figures& f);

}  // namespace rako::soak
