#include "command_table.h"

namespace rako::cli {

const std::vector<const CommandSpec*>& all_commands() {
    static const std::vector<const CommandSpec*> all = [] {
        std::vector<const CommandSpec*> v;
        for (const auto* family : {&project_commands(), &run_control_commands(), &data_commands(), &general_commands(), &dap_commands()})
            for (const CommandSpec& c : *family) v.push_back(&c);
        return v;
    }();
    return all;
}

const CommandSpec* find_command(const std::string& name) {
    for (const CommandSpec* c : all_commands())
        if (name == c->name) return c;
    return nullptr;
}

}  // namespace rako::cli
