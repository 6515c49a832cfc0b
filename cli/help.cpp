/*
 * Builds the help texts as strings and leaves printing to the caller. The general help walks the
 * command tables for its list of names and summaries, and the help of one command is put together
 * from that command's own entry. Both append the same block of global options, while the exit
 * codes appear only in the general help. A command added to the tables therefore shows up by
 * itself, but global options and exit codes are fixed text to be kept up by hand.
 */
#include "help.h"

namespace rako::cli {

namespace {

// The extra space comes after the padding, so text longer than width is still set apart from what
// follows: with width 8, "mem" takes 9 columns and "completion" takes 11, pushing its summary to
// the right.
std::string padded(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s + " ";
}

// A null value_name marks an option without a value. Padding to 28 plus one space starts the help
// text after 29 columns, in line with the hand-aligned kGlobalOptions, so the two must change
// together.
std::string option_line(const OptionDef& o) {
    std::string head = std::string("  ") + o.name + (o.value_name ? std::string(" ") + o.value_name : "");
    return padded(head, 28) + o.help + "\n";
}

constexpr const char* kGlobalOptions =
    "  --ide PATH                 launch this IDE program (default: $RAKO_IDE, else the\n"
    "                             rako-sim beside rako); the IDE ends when rako does\n"
    "  --port N                   connect to the IDE already serving DRWIRE on 127.0.0.1:N\n"
    "                             (with --ide: launch it on that port)\n"
    "  --mode normal|labview      the connection mode passed to the IDE (default normal)\n"
    "  --log FILE                 write the library's traffic log to FILE\n"
    "  --trace                    print the traffic log and what rako does on stderr\n"
    "  --raw                      add raw message dumps to the traffic log (implies --trace\n"
    "                             without --log)\n"
    "  --json                     print each result as one JSON object per line\n"
    "  -q, --quiet                print failures only (JSON output is unchanged)\n"
    "  -v, --verbose              also say what rako does (launching, connecting, closing)\n"
    "  --launch-timeout S         end a launched IDE that does not accept connections\n"
    "                             within S seconds (exit 3)\n"
    "  -h, --help                 this help; rako COMMAND --help for one command\n"
    "  --version                  the versions of rako and the library\n";

// Repeats the values of the Exit enum in words; a code added or changed there has to be changed
// here too.
constexpr const char* kExitCodes =
    "Exit status:\n"
    "  0    success\n"
    "  1    the operation failed in the IDE (build errors, a breakpoint not reached in time)\n"
    "  2    usage: bad command line or script\n"
    "  3    cannot launch or connect to the IDE\n"
    "  4    the connection to the IDE was lost\n"
    "  130  interrupted by Ctrl+C (a build in progress is cancelled first; press it\n"
    "       again to exit at once)\n"
    "  141  standard output was closed by its reader (as by | head)\n"
    "  143  ended by SIGTERM (as Ctrl+C)\n";

}  // namespace

std::string general_help() {
    std::string h =
        "Usage: rako [OPTIONS] COMMAND [ARGS]\n"
        "\n"
        "Remote-controls the IDE for CI jobs and scripts: build, flash, run to a breakpoint,\n"
        "read variables, memory, registers and the stack. Each command is a whole session:\n"
        "it launches the IDE (or reaches one with --port), loads PROJECT, builds what\n"
        "changed, enters the debugger where needed, does its work and closes. 'rako script'\n"
        "runs many steps in one session.\n"
        "\n"
        "PROJECT is a .dr2 file or a folder holding one. Without it a command works on the\n"
        "project an earlier step of the script loaded, else on the IDE's own as it is (with\n"
        "--port). Debug commands enter the debugger when the IDE does not debug already;\n"
        "with --port the IDE stays as the command left it, its debugger included.\n"
        "\n"
        "Commands:\n";
    for (const CommandDef* c : all_commands()) h += "  " + padded(c->name, 8) + c->summary + "\n";
    h += "\nOptions (before or after the command):\n";
    h += kGlobalOptions;
    h += "\n";
    h += kExitCodes;
    h += "\nFailures are printed on stderr with the library's error record: the command, the\n"
         "IDE's status name and its detail text.\n";
    return h;
}

// operands is dereferenced to see whether it is empty, so it must be a string and not null. For
// version it is "", which avoids a double space before [COMMAND OPTIONS].
std::string command_help(const CommandDef& command) {
    std::string h = std::string("Usage: rako [OPTIONS] ") + command.name + (*command.operands ? " " : "") +
                    command.operands + (command.options.empty() ? "" : " [COMMAND OPTIONS]") + "\n\n" +
                    command.summary + "\n";
    if (!command.options.empty()) {
        h += "\nCommand options:\n";
        for (const OptionDef& o : command.options) h += option_line(o);
    }
    h += "\nOptions:\n";
    h += kGlobalOptions;
    return h;
}

}  // namespace rako::cli
