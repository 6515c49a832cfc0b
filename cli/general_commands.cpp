// General commands: version, help, script.
#include <cstdio>

#include "command_table.h"
#include "completion.h"
#include "help.h"
#include "session.h"

namespace rako::cli {

namespace {

// Takes a version held as one number, hundreds before the point and the rest after it: 205 becomes
// 2.05, and the zero padding keeps it apart from 2.50. The largest uint32_t gives 42949672.95, 11
// characters, which fits buf.
std::string two_part(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u.%02u", unsigned(v / 100), unsigned(v % 100));
    return buf;
}

void run_version(Session& s, const Invocation&) {
    uint32_t library = 0, protocol = 0;
    RAKO_Version(&library, &protocol);
    Fields f{{"rako", std::string(RAKO_CLI_VERSION)}, {"library", two_part(library)}, {"protocol", two_part(protocol)}};
    std::string text = std::string("rako ") + RAKO_CLI_VERSION + ", library " + two_part(library) +
                       ", DRWIRE protocol " + two_part(protocol);
    // The test is on the session, not on --remote. The flag makes version_connects ask for a
    // connection, but a session that is already open gets the IDE's version as well.
    if (s.IsOpen()) {
        uint32_t major = 0, minor = 0;
        s.Check(RAKO_GEN_DRWIRE_VERSION(s.Handle(), &major, &minor), "asking the IDE's DRWIRE version");
        // The IDE answers in two numbers, joined here into the form two_part expects: 1 and 5 make
        // 105, printed as 1.05.
        const std::string ide = two_part(major * 100 + minor);
        f.emplace_back("ide_protocol", ide);
        text += ", IDE's DRWIRE protocol " + ide;
    }
    s.Out().Result("version", text, f);
}

bool version_connects(const Invocation& inv) { return inv.Flag("--remote"); }

// A null command selects the general help. With an operand it should not be null, as check_help
// refuses unknown names. The text goes straight to stdout, not through s.Out() as results do.
void run_help(Session&, const Invocation& inv) {
    const CommandDef* command = inv.operands.empty() ? nullptr : find_command(inv.operands.front());
    std::fputs((command ? command_help(*command) : general_help()).c_str(), stdout);
}

// front() needs an operand to be there, which the table's entry demands with its bounds of 1 and
// 1.
void check_completion(const Invocation& inv) {
    if (inv.operands.front() != "bash")
        throw UsageError("completion: only bash is known, not '" + inv.operands.front() + "'");
}

void run_completion(Session&, const Invocation&) { std::fputs(bash_completion().c_str(), stdout); }

void check_help(const Invocation& inv) {
    if (!inv.operands.empty() && !find_command(inv.operands.front()))
        throw UsageError("help: unknown command '" + inv.operands.front() + "'");
}

}  // namespace

// The table is built on the first call and lives until the program ends, so pointers to its
// entries stay valid.
const std::vector<CommandDef>& general_commands() {
    static const std::vector<CommandDef> kTable = {
        {"version",
         "",
         "print the versions of rako, the library and its protocol",
         ProjectOperand::None,
         0,
         0,
         {{"--remote", OptionKind::Flag, nullptr, "also ask the IDE for its DRWIRE version"}},
         false,
         nullptr,
         run_version,
         version_connects},
        {"help",
         "[COMMAND]",
         "print the help of rako or of one command",
         ProjectOperand::None,
         0,
         1,
         {},
         false,
         check_help,
         run_help},
        {"completion",
         "bash",
         "print rako's bash completion (installed into share/bash-completion/completions)",
         ProjectOperand::None,
         1,
         1,
         {},
         false,
         check_completion,
         run_completion},
        // Run by main, which reads the steps: its run is never called.
        {"script",
         "[FILE|-]",
         "run the steps of FILE (or standard input), one command per line, in one session; stops at the first "
         "failure",
         ProjectOperand::None,
         0,
         1,
         {{"--keep-going", OptionKind::Flag, nullptr, "run the later steps after a failed one"}},
         true,
         nullptr,
         nullptr},
    };
    return kTable;
}

}  // namespace rako::cli
