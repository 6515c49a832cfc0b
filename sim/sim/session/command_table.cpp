#include <unordered_map>

#include "sim/session/command.h"

namespace rako::sim {

namespace {

std::unordered_map<uint32_t, const CommandEntry*> build_table() {
    std::unordered_map<uint32_t, const CommandEntry*> table;
    for (auto family : {general_commands(), project_commands(), build_commands(), run_commands(), data_commands(),
                        breakpoint_commands(), enumeration_commands(), address_commands()}) {
        for (const auto& e : family) table.emplace(e.code, &e);
    }
    return table;
}

}  // namespace

const CommandEntry* find_command(uint32_t code) {
    static const auto kTable = build_table();
    auto it = kTable.find(code);
    return it == kTable.end() ? nullptr : it->second;
}

}  // namespace rako::sim
