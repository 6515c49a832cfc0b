// rako: the command-line host for CI jobs and scripts.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "arguments.h"
#include "help.h"
#include "runner.h"
#include "script.h"

using namespace rako::cli;

namespace {

// The library writes its traffic log where it is told, and says nothing when
// it cannot: a path that cannot be written is a bad command line.
void check_log_file(const std::string& path) {
    if (path.empty()) return;
    errno = 0;
    std::ofstream log(path, std::ios::app);
    if (!log)
        throw UsageError("--log: cannot write to '" + path + "'" +
                         (errno ? std::string(": ") + std::strerror(errno) : ""));
}

// The steps a command line asks for: one command, or a script's lines.
std::vector<Step> steps_of(const Invocation& inv, bool& keep_going) {
    if (std::string(inv.command->name) != "script") return {{inv, inv.command->name}};
    keep_going = inv.Flag("--keep-going");
    const std::string file = inv.operands.empty() ? "-" : inv.operands.front();
    if (file == "-") return read_script(std::cin, "stdin");
    std::ifstream in(file);
    if (!in) throw UsageError("script: cannot open '" + file + "'");
    return read_script(in, file);
}

}  // namespace

int main(int argc, char** argv) {
    Output out;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // A program that reads --json output gets a bad command line as JSON too.
    const auto end_of_options = std::find(args.begin(), args.end(), "--");
    out.SetJson(std::find(args.begin(), end_of_options, "--json") != end_of_options);
    try {
        CommandLine cl = parse_command_line(args);
        if (cl.help) {
            std::fputs((cl.invocation ? command_help(*cl.invocation->command) : general_help()).c_str(), stdout);
            return int(Exit::Ok);
        }
        if (!cl.invocation) {  // --version alone
            cl.invocation = Invocation{};
            cl.invocation->command = find_command("version");
        }
        out.SetJson(cl.global.json);
        out.SetTrace(cl.global.trace || cl.global.verbose);
        out.SetQuiet(cl.global.quiet);
        check_log_file(cl.global.log_file);
        bool keep_going = false;
        std::vector<Step> steps = steps_of(*cl.invocation, keep_going);
        return int(run_steps(cl.global, out, steps, keep_going));
    } catch (const UsageError& e) {
        out.UsageError(e.what());
        return int(Exit::Usage);
    }
}
