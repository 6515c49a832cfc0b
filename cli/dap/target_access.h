// The target as the adapter reads and changes it: each function is one or
// a few library calls with the records filled in and the answers checked
// against the buffers they came in. Failures throw IdeError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "RAKO.h"
#include "ide_link.h"

#include "../target_values.h"

namespace rako::dap {

TVAL evaluate(IdeLink& ide, const std::string& expression);

struct Frame {
    uint64_t address = 0;
    uint64_t return_address = 0;
};
std::vector<Frame> call_stack(IdeLink& ide);

// The IDE's virtual registers with their values.
std::vector<cli::VirtualRegister> virtual_registers(IdeLink& ide);

// Memory in pieces that fit one message each. read_memory stops at the
// first byte the IDE cannot read: the bytes before it are returned.
std::vector<unsigned char> read_memory(IdeLink& ide, uint64_t address, size_t count);
// The bytes written before the first piece the IDE refused, and where.
struct WriteOutcome {
    size_t written = 0;
    std::optional<uint64_t> failed_at;
};
WriteOutcome write_memory(IdeLink& ide, uint64_t address, const std::vector<unsigned char>& bytes);

struct BreakpointRequest {
    uint32_t type = BRKTYPE_EXEC;
    std::string expression;
    std::string command;  // empty: none
    uint32_t count = 1;
    uint32_t access_size = 0;
};
struct BreakpointInfo {
    uint32_t tick = 0;
    uint64_t address = 0;
    bool enabled = true;
};
BreakpointInfo create_breakpoint(IdeLink& ide, const BreakpointRequest& request);
void delete_breakpoint(IdeLink& ide, uint32_t tick);
BreakpointInfo breakpoint_of(const BKRSP& rsp);

// Characters waiting on a serial channel (none when it has none).
std::string serial_read(IdeLink& ide, uint16_t channel);

}  // namespace rako::dap
