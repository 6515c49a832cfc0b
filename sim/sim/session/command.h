// One command as the dispatch table sees it: the request, the answer a
// handler gives, and the table entry with the state the command needs.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "protocol/wire.h"
#include "sim/session/bytes.h"

namespace rako::sim {

struct Ide;

struct Request {
    uint32_t code;
    wire::DataView data;
};

// The CMD_RESPONSE of a command: status, and a payload behind the item
// prefix or, for a failure, a detail text.
struct Answer {
    uint32_t status = 0;
    Bytes payload;
    std::string detail;

    static Answer Ok(Bytes payload = {}) { return {0, std::move(payload), {}}; }
    static Answer Fail(uint32_t status, std::string detail) { return {status, {}, std::move(detail)}; }
};

// What must hold before a handler runs; checked by the dispatcher.
enum Need : unsigned {
    kNothing = 0,
    kProject = 1,       // a project is loaded
    kDebugging = 2,     // the debugger runs
    kNotDebugging = 4,  // the debugger does not run
    kStopped = 8,       // the target does not execute
    kIdle = 16,         // no build, download or load is in progress
    kAwake = 32,        // the debugger is not asleep
    kMemory = 64,       // the target's memory can be reached: not while it runs
};

struct CommandEntry {
    uint32_t code;
    uint32_t min_length;  // shortest request record the handler can read
    unsigned needs;
    Answer (*handle)(Ide& ide, const Request& request);
};

std::span<const CommandEntry> general_commands();
std::span<const CommandEntry> project_commands();
std::span<const CommandEntry> build_commands();
std::span<const CommandEntry> run_commands();
std::span<const CommandEntry> data_commands();
std::span<const CommandEntry> breakpoint_commands();
std::span<const CommandEntry> enumeration_commands();
std::span<const CommandEntry> address_commands();

// The entry for a command code, or null.
const CommandEntry* find_command(uint32_t code);

}  // namespace rako::sim
