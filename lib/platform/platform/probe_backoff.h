// Pauses between readiness probes of a starting IDE: early and often at
// first (a local IDE listens within a few milliseconds of its start), then
// backing off to a steady step.
#pragma once

#include <algorithm>
#include <cstdint>

namespace rako::platform {

class ProbeBackoff {
  public:
    static constexpr uint32_t kFirstMs = 1;
    static constexpr uint32_t kSteadyMs = 50;

    // The pause before the next probe.
    uint32_t Next() {
        const uint32_t pause = next_;
        next_ = std::min(next_ * 2, kSteadyMs);
        return pause;
    }

  private:
    uint32_t next_ = kFirstMs;
};

}  // namespace rako::platform
