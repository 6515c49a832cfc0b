// Rows of complex commands that are used beyond the files that define
// them: the fuzz drivers put arbitrary messages through their watches.
#pragma once

#include "commands/command.h"

namespace rako::commands {

// One enumeration of each storage kind.
extern const CommandRow kEnumGroups;   // project_commands.cpp
extern const CommandRow kEnumVtr;      // breakpoint_commands.cpp
extern const CommandRow kEnumerateBp;  // breakpoint_commands.cpp
extern const CommandRow kEnumStack;    // breakpoint_commands.cpp
// Build output with and without the queue, and both completion code sets.
extern const CommandRow kBuild;  // build_commands.cpp
extern const CommandRow kClean;  // build_commands.cpp
// A copied record on an accepted completion.
extern const CommandRow kCreateBp;  // breakpoint_commands.cpp
// Progress, failing steps and ignored reports before the completion.
extern const CommandRow kEnter;  // debug_run_commands.cpp

}  // namespace rako::commands
