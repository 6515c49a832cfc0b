// Shell completion of rako, written from the command table, so that it
// never lags behind the commands and options.
#pragma once

#include <string>

namespace rako::cli {

// A bash completion script for rako (completes commands, their options,
// rako's own options, and files for the operands).
std::string bash_completion();

}  // namespace rako::cli
