// Names for the numbers a host meets: library statuses, message codes,
// remote statuses, stop reasons and value types, for messages people read.
#pragma once

#include <cstdint>
#include <string>

namespace rako::cli {

std::string library_status_name(int32_t status);  // "RAKO_STATUS_TIMEOUT"
std::string message_code_name(uint32_t code);     // "PRJ_LOAD", else "0x1234"
std::string remote_status_name(uint32_t status);  // "OK", "DR_STATUS_NOT_FOUND", else "DR_STATUS_? (45)"
std::string stop_reason_name(uint32_t reason);    // by the lowest set bit: "EXEC"
std::string stop_cause(uint32_t reason);          // for people: "breakpoint", "halted", "stopped" (a step's end)
std::string value_type_name(uint32_t type);       // "uint" for VTT_uint

}  // namespace rako::cli
