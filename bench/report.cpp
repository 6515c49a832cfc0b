#include "report.h"

#include <cstdio>

namespace rako::bench {

bool Goal::Met(double value) const {
    switch (kind) {
        case kBelow:
            return value < bound;
        case kAtMost:
            return value <= bound;
        case kAtLeast:
            return value >= bound;
    }
    return false;
}

void report(const char* name, double value, int decimals) {
    std::printf("%s: %.*f\n", name, decimals, value);
    // A figure shows up as soon as it is measured, also when piped.
    std::fflush(stdout);
}

void report(const char* name, double value, int decimals, Goal goal) {
    report(name, value, decimals);
    std::printf("%s_goal_met: %s\n", name, goal.Met(value) ? "yes" : "no");
    std::fflush(stdout);
}

}  // namespace rako::bench
