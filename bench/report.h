// The benchmark's only output: one `name: value` line per figure, and for a
// figure with a goal a second line `name_goal_met: yes` or `no`.
#pragma once

namespace rako::bench {

struct Goal {
    enum Kind { kBelow, kAtMost, kAtLeast } kind;
    double bound;

    bool Met(double value) const;
};

void report(const char* name, double value, int decimals);
void report(const char* name, double value, int decimals, Goal goal);

}  // namespace rako::bench
