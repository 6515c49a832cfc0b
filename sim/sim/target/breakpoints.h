// The breakpoints of a debug session. Each has a tick mark that names it in
// change requests; it fires on its count-th pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/session/bytes.h"

namespace rako::sim {

struct Breakpoint {
    uint32_t type = 0;   // BRKTYPE_*
    uint32_t count = 1;  // passes until it fires
    uint32_t access_size = 0;
    bool enabled = true;
    uint32_t tick = 0;
    uint64_t address = 0;
    std::string expression;
    uint32_t passes = 0;
};

class Breakpoints {
  public:
    // A new breakpoint, or the one of the same type at the same address
    // redefined (redefined set).
    Breakpoint& Define(Breakpoint b, bool& redefined);
    Breakpoint* Find(uint32_t tick);
    bool Remove(uint32_t tick);
    void Clear() { list_.clear(); }
    const std::vector<Breakpoint>& All() const { return list_; }
    // Position in the list, the number a stop reports.
    uint32_t NumberOf(const Breakpoint& b) const;

    // The breakpoint that fires for executing the line at address.
    Breakpoint* OnExecute(uint64_t address);
    // The breakpoint that fires for an access of size bytes at address.
    Breakpoint* OnAccess(uint64_t address, uint32_t size, bool write);

  private:
    Breakpoint* Pass(Breakpoint& b);

    std::vector<Breakpoint> list_;
    uint32_t next_tick_ = 1;
};

// The BKRSP record of a breakpoint.
Bytes bkrsp_of(const Breakpoint& b);

}  // namespace rako::sim
