// Virtual registers of the simulated device: named, typed values such as
// port pins, analog inputs, the crystal frequency and the cycle clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/target/value.h"

namespace rako::sim {

struct VirtualRegister {
    std::string name;
    uint32_t type;   // VTT code
    bool frequency;  // holds a frequency (vtrFrq)
    bool clock;      // counts clock cycles (vtrClock)
    bool writable;
    Value value;
};

class VirtualRegisters {
  public:
    VirtualRegisters();
    // Back to the values at power-on.
    void Reset();
    const std::vector<VirtualRegister>& All() const { return regs_; }
    const VirtualRegister* Find(std::string_view name) const;
    // DR_STATUS_SUCCESS, NOT_FOUND or WRITE_PROTECTED.
    uint32_t Set(std::string_view name, const Value& v);
    void SetClock(uint64_t cycles);

  private:
    VirtualRegister* FindMutable(std::string_view name);
    std::vector<VirtualRegister> regs_;
};

// A value converted to the register's type (integers cut to 32 bits).
Value as_register_type(const Value& v, uint32_t vtt);

}  // namespace rako::sim
