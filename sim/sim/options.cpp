/*
 * Turns the argument vector into an Options value, or into an error text and nullopt. A first pass
 * looks only for a help request; a second takes the arguments from left to right, so a repeated
 * option keeps its last value. Each branch reports through one flag, tested at the end of the loop
 * body, and a last check demands the port.
 */
#include "sim/options.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace rako::sim {

namespace {

// Accepts a whole decimal number from low to high, both included, and leaves out untouched
// otherwise. Parsing must stop exactly at the end of the text, so "20ms" fails, as does an empty
// text.
bool parse_int(std::string_view text, int low, int high, int& out) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
    out = v;
    return true;
}

// substr clamps the count to what s holds, so a shorter s compares unequal instead of throwing.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

const char* const kUsage =
    "usage: rako-sim -j<mode> -s<port> [--project=FILE.dr2] [--pace-ms=N] [--run-ms=N] [--scenario FILE]\n"
    "                [--send-timeout-ms=N] [--chaos SEED] [--log=0|1|2] [-v] [-vv]\n";
const char* const kHelp =
    "\n"
    "A simulated IDE: serves DRWIRE on 127.0.0.1:<port>, one client at a time,\n"
    "until a client sends GEN_EXIT. A host launches it as the IDE by passing its\n"
    "path to RAKO_OpenConnection.\n"
    "\n"
    "  -j<mode>          connection mode, 0 (normal) or 1 (LABVIEW); default 0\n"
    "  -s<port>          TCP port (required); -s0 lets the system choose and\n"
    "                    prints \"port N\" on standard output\n"
    "  --project=FILE    load a .dr2 project before the first client\n"
    "  --pace-ms=N       time between build output lines or progress steps,\n"
    "                    0 to 60000; default 20\n"
    "  --run-ms=N        time one source line takes while the target runs or\n"
    "                    steps, 1 to 60000; default 2\n"
    "  --scenario FILE   fail commands on purpose as the file says (see the\n"
    "                    simulator's README)\n"
    "  --send-timeout-ms=N  a client that has not taken a whole message this\n"
    "                    long after it was sent is dropped, 1 to 600000;\n"
    "                    default 10000\n"
    "  --chaos SEED      vary what the protocol leaves free (timing, order of\n"
    "                    notifications, detail texts), drawn from the seed;\n"
    "                    RAKO_SIM_CHAOS=SEED in the environment does the same\n"
    "  --log=N, -v, -vv  log on standard error: 0 errors, 1 clients and\n"
    "                    commands, 2 every message sent; default 0\n"
    "  -h, --help        print this text and exit\n";

std::optional<Options> parse_options(int argc, const char* const* argv, std::string& error) {
    Options o;
    // Help is looked for first so that it wins over a bad argument placed before it.
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "-h" || a == "--help") {
            o.help = true;
            return o;
        }
    }
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        bool ok = true;
        // The two short prefixes cannot swallow the long options, whose second character is a
        // dash. A bare "-s" leaves an empty number and fails.
        if (starts_with(a, "-j")) {
            ok = parse_int(a.substr(2), 0, 1, o.mode);
        } else if (starts_with(a, "-s")) {
            ok = parse_int(a.substr(2), 0, 65535, o.port);
        } else if (starts_with(a, "--project=")) {
            o.project = std::string(a.substr(10));
            ok = !o.project.empty();
        } else if (starts_with(a, "--pace-ms=")) {
            ok = parse_int(a.substr(10), 0, 60000, o.pace_ms);
        } else if (starts_with(a, "--run-ms=")) {
            ok = parse_int(a.substr(9), 1, 60000, o.run_ms);
        } else if (a == "--scenario" || starts_with(a, "--scenario=")) {
            if (a == "--scenario") {
                ok = i + 1 < argc;
                // Advancing i consumes the file name, so the loop does not take it for an option
                // of its own.
                if (ok) o.scenario = argv[++i];
            } else {
                o.scenario = std::string(a.substr(11));
            }
            ok = ok && !o.scenario.empty();
        } else if (a == "--chaos" || starts_with(a, "--chaos=")) {
            // A missing seed becomes an empty view, which the check below refuses.
            std::string_view seed =
                a == "--chaos" ? (i + 1 < argc ? std::string_view(argv[++i]) : std::string_view()) : a.substr(8);
            // The type is unsigned, so from_chars refuses a minus sign. A seed of 0 is valid and
            // still switches chaos on, as the optional is then set.
            uint64_t v = 0;
            auto [end, ec] = std::from_chars(seed.data(), seed.data() + seed.size(), v);
            ok = !seed.empty() && ec == std::errc() && end == seed.data() + seed.size();
            if (ok) o.chaos = v;
        } else if (starts_with(a, "--send-timeout-ms=")) {
            ok = parse_int(a.substr(18), 1, 600000, o.send_timeout_ms);
        } else if (starts_with(a, "--log=")) {
            ok = parse_int(a.substr(6), 0, 2, o.log_level);
        } else if (a == "-v") {
            o.log_level = 1;
        } else if (a == "-vv") {
            o.log_level = 2;
        } else {
            ok = false;
        }
        // Here a is still the option, even when its value was the next argument: "--chaos x"
        // reports "--chaos".
        if (!ok) {
            error = "bad argument: " + std::string(a);
            return std::nullopt;
        }
    }
    // Parsing accepts no port below 0, so a negative one can only be the default.
    if (o.port < 0) {
        error = "missing -s<port>";
        return std::nullopt;
    }
    return o;
}

}  // namespace rako::sim
