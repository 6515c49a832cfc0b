// The breakpoints the client knows, by the IDE's tick marks (which are
// also their ids in the protocol), and what a breakpoint notification from
// the IDE means for the client: the adapter's own changes are in the book
// before their notifications are looked at, so only the IDE's own stand out.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rako::dap {

enum class BreakpointKind { Source, Function, Instruction, Data, Ide };

struct KnownBreakpoint {
    BreakpointKind kind = BreakpointKind::Ide;
    std::string owner;  // the source path of a source breakpoint
    uint64_t address = 0;
    bool enabled = true;
};

struct BreakpointChange {
    std::string reason;  // "new", "changed", "removed"
    uint32_t tick = 0;
    uint64_t address = 0;
    bool enabled = true;
};

class BreakpointBook {
  public:
    void Add(uint32_t tick, const KnownBreakpoint& bp) { known_[tick] = bp; }
    void Remove(uint32_t tick) { known_.erase(tick); }
    const KnownBreakpoint* Find(uint32_t tick) const;
    // The ticks of one kind (and, for sources, one owner).
    std::vector<uint32_t> Ticks(BreakpointKind kind, const std::string& owner = {}) const;
    void Clear() { known_.clear(); }
    // A DBG_CHANGE_BP notification with the IDE's status and the
    // breakpoint's state; nothing when the client knows it already.
    std::optional<BreakpointChange> TakeNotification(uint32_t status, uint32_t tick, uint64_t address, bool enabled);

  private:
    std::map<uint32_t, KnownBreakpoint> known_;
};

}  // namespace rako::dap
