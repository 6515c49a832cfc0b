// rako --help and rako help COMMAND, made from the command tables.
#pragma once

#include <string>

#include "command_table.h"

namespace rako::cli {

std::string general_help();
std::string command_help(const CommandDef& command);

}  // namespace rako::cli
