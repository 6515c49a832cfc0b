// The benchmark's only output: one `name: value` line per figure.
#pragma once

namespace rako::bench {

void report(const char* name, double value, int decimals);

}  // namespace rako::bench
