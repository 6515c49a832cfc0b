// Shorter internal time-outs for a test that waits for one to pass. Test
// programs link this scale instead of the shipped library's; it leaves
// every time-out as written until a test asks otherwise.
#pragma once

#include <chrono>
#include <cstdint>

namespace rako::test {

// For as long as it lives, the library's internal time-outs are a tenth of
// their real length, from the next wait on; one at a time.
class ShortTimeouts {
  public:
    ShortTimeouts();
    ~ShortTimeouts();
    ShortTimeouts(const ShortTimeouts&) = delete;
    ShortTimeouts& operator=(const ShortTimeouts&) = delete;

    // A span of the library's time, such as a time-out or an answer's delay
    // measured against one, as long as it lasts under this scale.
    std::chrono::milliseconds Scaled(int32_t ms) const;
};

}  // namespace rako::test
