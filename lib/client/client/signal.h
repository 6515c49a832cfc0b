// One-slot wake-up carrying a 32-bit value: a post while a permit is pending
// keeps one permit and the newer value.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace rako {

class CDr3Signal {
  public:
    virtual ~CDr3Signal() = default;

    void Post(int32_t value);
    // timeout_ms: 0 polls, negative waits without limit. False: no value.
    [[nodiscard]] bool Wait(int32_t timeout_ms, int32_t& value);
    // Drops a pending permit, if any.
    void Clear();

  private:
    platform::Gate sem_{false};
    // Stored before the permit is released, read after it is taken.
    std::atomic<int32_t> value_{0};
};

}  // namespace rako
