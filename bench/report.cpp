#include "report.h"

#include <cstdio>

namespace rako::bench {

void report(const char* name, double value, int decimals) {
    std::printf("%s: %.*f\n", name, decimals, value);
    // A figure shows up as soon as it is measured, also when piped.
    std::fflush(stdout);
}

}  // namespace rako::bench
