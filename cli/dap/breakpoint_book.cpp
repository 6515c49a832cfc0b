/*
 * Keeps the client's breakpoints by tick and turns IDE notifications into the changes worth
 * telling. Each notification is compared with the stored entry, which is updated in the same step,
 * so a repeated one yields nothing. The adapter must enter or remove its own breakpoints before
 * their notifications are taken, or they count as the IDE's.
 */
#include "breakpoint_book.h"

#include "RAKO.h"

namespace rako::dap {

const KnownBreakpoint* BreakpointBook::Find(uint32_t tick) const {
    auto it = known_.find(tick);
    return it == known_.end() ? nullptr : &it->second;
}

// The owner counts only for the Source kind; for other kinds it is ignored.
std::vector<uint32_t> BreakpointBook::Ticks(BreakpointKind kind, const std::string& owner) const {
    std::vector<uint32_t> out;
    for (const auto& [tick, bp] : known_)
        if (bp.kind == kind && (kind != BreakpointKind::Source || bp.owner == owner)) out.push_back(tick);
    return out;
}

std::optional<BreakpointChange> BreakpointBook::TakeNotification(uint32_t status, uint32_t tick, uint64_t address,
                                                                 bool enabled) {
    auto it = known_.find(tick);
    switch (status) {
        case DR_STATUS_BP_CREATED:
        case DR_STATUS_BP_REDEFINED:
            if (it != known_.end()) {
                if (it->second.address == address && it->second.enabled == enabled) return std::nullopt;
                it->second.address = address;
                it->second.enabled = enabled;
                return BreakpointChange{"changed", tick, address, enabled};
            }
            // An unknown tick was not set by the adapter, so it is filed as the IDE's.
            known_[tick] = KnownBreakpoint{BreakpointKind::Ide, {}, address, enabled};
            return BreakpointChange{"new", tick, address, enabled};
        case DR_STATUS_BP_ENABLED:
        case DR_STATUS_BP_DISABLED: {
            const bool now = status == DR_STATUS_BP_ENABLED;
            if (it == known_.end()) {
                known_[tick] = KnownBreakpoint{BreakpointKind::Ide, {}, address, now};
                return BreakpointChange{"new", tick, address, now};
            }
            if (it->second.enabled == now) return std::nullopt;
            it->second.enabled = now;
            // Reports the stored address, as only the enabled state is compared and updated here.
            return BreakpointChange{"changed", tick, it->second.address, now};
        }
        case DR_STATUS_BP_DELETED:
            // Already removed by the adapter, so there is nothing to tell.
            if (it == known_.end()) return std::nullopt;
            known_.erase(it);
            return BreakpointChange{"removed", tick, address, false};
        default:
            // A refusal belongs to the request that caused it.
            return std::nullopt;
    }
}

}  // namespace rako::dap
