// Reading the target in terms people use: values of expressions, and the
// source place of an address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RAKO.h"
#include "json.h"

namespace rako::cli {

class Session;

std::string hex_address(uint64_t address);  // 0x%08X, wider when needed

struct ShownValue {
    std::string text;  // "3", "0x20000000", "1.65"
    JsonValue json;
};
ShownValue show_value(const TVAL& value);

// Evaluates an expression in the debugger; throws the IDE's failure.
TVAL evaluate(Session& s, const std::string& expression);
// The integer an expression stands for (an address, a count).
uint64_t as_integer(const TVAL& value);

struct SourcePlace {
    uint64_t address = 0;
    std::string file;
    std::string function;
    uint32_t line = 0;  // 0: no source line known there
};
// Never fails: an address without a source line has an empty place.
SourcePlace place_of(Session& s, uint64_t address);
// The same on any connection handle (rako dap has no Session).
SourcePlace place_at(int32_t handle, uint64_t address);

// The core's registers as the debugger's expressions name them.
const std::vector<std::string>& core_register_names();

struct VirtualRegister {
    std::string name;
    TVAL value{};
};
// The IDE's virtual registers with their values; the library's status.
int32_t read_virtual_registers(int32_t handle, std::vector<VirtualRegister>& out);
std::string describe(const SourcePlace& place);  // "src/led.c:13 in led_toggle (0x00000140)"
void add_place(Fields& fields, const SourcePlace& place);

}  // namespace rako::cli
