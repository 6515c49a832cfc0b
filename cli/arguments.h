// Parsing the command line and script lines into invocations.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command_table.h"
#include "session.h"

namespace rako::cli {

struct GlobalOptions {
    std::optional<std::string> ide;
    std::optional<int> port;
    int32_t mode = RAKO_MODE_NORMAL;
    std::string log_file;
    bool trace = false;
    bool raw = false;
    bool json = false;
    bool quiet = false;                    // failures only (people's output; JSON is unchanged)
    bool verbose = false;                  // also what rako does, without the traffic
    std::optional<double> launch_timeout;  // seconds for a launched IDE to come up
};

struct CommandLine {
    GlobalOptions global;
    std::optional<Invocation> invocation;  // none: only help or version asked
    bool help = false;                     // for the invocation's command, or general
    bool version = false;
};

// The options of rako itself, which go before or after the command.
struct GlobalOptionName {
    const char* name;
    bool takes_value;
};
const std::vector<GlobalOptionName>& global_option_names();

// Throws UsageError.
CommandLine parse_command_line(const std::vector<std::string>& args);
// One script line's words; global options are not allowed there.
Invocation parse_script_line(const std::vector<std::string>& words);
// Words of a script line: blanks separate them, '...' and "..." quote; in
// double quotes \" and \\ stand for " and \ (other backslashes, as in
// Windows paths, are kept). Throws UsageError for an unclosed quote.
std::vector<std::string> split_words(const std::string& line);

}  // namespace rako::cli
