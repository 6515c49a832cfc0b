// Runs steps in one session: connects once if any step needs the IDE,
// reports each failure, and turns the first into rako's exit status.
#pragma once

#include <string>
#include <vector>

#include "arguments.h"
#include "exit_codes.h"
#include "output.h"

namespace rako::cli {

struct Step {
    Invocation invocation;
    std::string where;  // how failures and JSON results name the step: "build", "script:3: read"
    int line = 0;       // its line in a script
};

// keep_going: run the later steps after a step failed (not after the
// connection was lost or rako was interrupted).
Exit run_steps(const GlobalOptions& global, Output& out, const std::vector<Step>& steps, bool keep_going);

}  // namespace rako::cli
