// rako script: the steps of a script file (or standard input), one per line.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "runner.h"

namespace rako::cli {

// Every line is checked before anything runs; throws UsageError naming
// the line. Blank lines and lines starting with # are skipped.
std::vector<Step> read_script(std::istream& in, const std::string& name);

}  // namespace rako::cli
