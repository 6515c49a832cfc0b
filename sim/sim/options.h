// Command line of the simulated IDE: "-j<mode> -s<port>" as the library
// starts it, then options of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace rako::sim {

struct Options {
    int mode = 0;                   // -j: 0 normal, 1 LABVIEW
    int port = -1;                  // -s: 0 lets the system choose (printed on stdout)
    std::string project;            // --project=PATH: loaded before the first client
    int pace_ms = 20;               // --pace-ms=N: between build lines and progress steps
    int run_ms = 2;                 // --run-ms=N: time one source line takes while running
    int log_level = 0;              // -v / --log=N: 0 errors, 1 clients and commands, 2 every message
    std::string scenario;           // --scenario FILE: failures on purpose, per command
    int send_timeout_ms = 10000;    // --send-timeout-ms=N: a client that takes nothing this long is dropped
    std::optional<uint64_t> chaos;  // --chaos SEED: protocol-legal variation drawn from the seed
    bool help = false;              // -h / --help: print the usage and exit
};

// The usage line, printed after a bad argument, and the help that follows
// it for --help.
extern const char* const kUsage;
extern const char* const kHelp;

// The options, or nullopt with a reason in error. With -h or --help
// anywhere, only help is set and nothing else is required.
std::optional<Options> parse_options(int argc, const char* const* argv, std::string& error);

}  // namespace rako::sim
