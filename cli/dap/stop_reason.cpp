/*
 * Turns the IDE's stop reason bits into the reason the client is told. describe_stop tests them by
 * priority, and what the adapter had asked for counts only when the IDE gives no reason of its
 * own.
 */
#include "stop_reason.h"

#include "RAKO.h"

#include "../names.h"

namespace rako::dap {

namespace {

constexpr uint32_t kBreakpointBits = STOPREASON_EXEC | STOPREASON_READ | STOPREASON_HIT_WRITE | STOPREASON_HIT_COND;
constexpr uint32_t kFaultBits =
    STOPREASON_HIT_VIOLA | STOPREASON_UNDEFINS | STOPREASON_PABT | STOPREASON_DABT | STOPREASON_NONALIGN;

struct FaultText {
    uint32_t bit;
    const char* text;
};
// When several fault bits are set, the first entry here wins. A bit in kFaultBits without an entry
// would fall through to the later tests.
constexpr FaultText kFaults[] = {
    {STOPREASON_HIT_VIOLA, "access violation"}, {STOPREASON_UNDEFINS, "undefined instruction"},
    {STOPREASON_PABT, "prefetch abort"},        {STOPREASON_DABT, "data abort"},
    {STOPREASON_NONALIGN, "unaligned access"},
};

const char* breakpoint_reason(const KnownBreakpoint* bp) {
    if (!bp) return "breakpoint";
    switch (bp->kind) {
        case BreakpointKind::Function:
            return "function breakpoint";
        case BreakpointKind::Instruction:
            return "instruction breakpoint";
        case BreakpointKind::Data:
            return "data breakpoint";
        default:
            return "breakpoint";
    }
}

}  // namespace

// A reason with both STOPREASON_DABT and STOPREASON_EXEC set is reported as the exception "data
// abort", not as a breakpoint.
StopDescription describe_stop(uint32_t r, Pending pending, const KnownBreakpoint* bp) {
    if (r & kFaultBits) {
        for (const FaultText& f : kFaults)
            if (r & f.bit) return {"exception", f.text, false};
    }
    if (r & kBreakpointBits) return {breakpoint_reason(bp), {}, true};
    if (r & STOPREASON_HIT_ESC) return {"pause", {}, false};
    if (r & STOPREASON_TIME_OVER) return {"pause", "time limit reached", false};
    if (r != STOPREASON_UNDEFINED) return {"pause", cli::stop_reason_name(r), false};
    // None, Continue and Pause all end as a plain pause.
    switch (pending) {
        case Pending::Step:
            return {"step", {}, false};
        case Pending::Entry:
            return {"entry", {}, false};
        default:
            return {"pause", {}, false};
    }
}

}  // namespace rako::dap
