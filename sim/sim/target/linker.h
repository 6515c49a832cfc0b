// Links the parsed sources into one program: code at addresses in ROM,
// constants and literals behind it, variables in RAM, the stack at the top
// of RAM. Reports what a linker would refuse.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/project/project.h"
#include "sim/target/source_unit.h"

namespace rako::sim {

struct LinkInput {
    std::string file;  // as the project names it
    SourceUnit unit;
};

struct LinkResult {
    std::optional<Program> program;
    std::vector<std::string> errors;
};

inline constexpr uint64_t kCodeOffset = 0x100;  // behind the vector table
inline constexpr uint32_t kStackSize = 0x400;

LinkResult link_program(std::vector<LinkInput> inputs, const MemoryRange& rom, const MemoryRange& ram);

}  // namespace rako::sim
