// What the client is told about a stop of the target: the protocol's
// reason, from the IDE's stop reason and what the adapter had asked for.
#pragma once

#include <cstdint>
#include <string>

#include "breakpoint_book.h"

namespace rako::dap {

enum class Pending { None, Continue, Step, Pause, Entry };

struct StopDescription {
    std::string reason;          // "breakpoint", "step", "pause", "entry", "exception", ...
    std::string description;     // for the client's display; may be empty
    bool at_breakpoint = false;  // hitBreakpointIds names the tick mark
};

// kind: the kind of the breakpoint at the tick mark, when known.
StopDescription describe_stop(uint32_t ide_reason, Pending pending, const KnownBreakpoint* bp);

}  // namespace rako::dap
