// What the process as a whole uses: CPU time of all its threads and
// resident memory.
#pragma once

#include <cstddef>

namespace rako::bench {

double process_cpu_seconds();
size_t resident_bytes();

}  // namespace rako::bench
