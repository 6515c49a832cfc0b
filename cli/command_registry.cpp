/*
 * Joins the five command families into one list of pointers, built on the first call and kept for
 * later ones, and finds a command by walking that list for an exact name.
 */
#include "command_table.h"

namespace rako::cli {

const std::vector<const CommandDef*>& all_commands() {
    static const std::vector<const CommandDef*> kAll = [] {
        std::vector<const CommandDef*> v;
        for (const auto* family :
             {&project_commands(), &run_control_commands(), &data_commands(), &general_commands(), &dap_commands()})
            for (const CommandDef& c : *family) v.push_back(&c);
        return v;
    }();
    return kAll;
}

const CommandDef* find_command(const std::string& name) {
    for (const CommandDef* c : all_commands())
        if (name == c->name) return c;
    return nullptr;
}

}  // namespace rako::cli
