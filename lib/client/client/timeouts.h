// The library's internal time-outs. Each is scaled where it is read: the
// library as shipped links a scale that leaves every value as written, test
// programs one that a test shortens, so that a test waiting for a time-out
// to pass does not wait out the real time.
#pragma once

#include <cstdint>

namespace rako {

// ms under the scale linked in.
int32_t scaled_ms(int32_t ms);

// A time-out, read in milliseconds through the scale wherever it is used.
struct Timeout {
    int32_t ms;
    operator int32_t() const { return scaled_ms(ms); }
};

// How long a command waits for its response.
inline constexpr Timeout kResponseTimeoutMs{5000};

}  // namespace rako
