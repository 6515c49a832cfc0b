// The shape of a subcommand, as the command families declare theirs in
// tables: its name, operands and options for parsing and help, and the
// function that runs it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace rako::cli {

class Session;
struct CommandDef;

enum class OptionKind { Flag, Text, Seconds, Count };

struct OptionDef {
    const char* name;  // "--rebuild"
    OptionKind kind;
    const char* value_name;  // for help: "NAME"; null for flags
    const char* help;
};

// One subcommand as written on the command line or a script line.
struct Invocation {
    const CommandDef* command = nullptr;
    std::string project;  // absolute path of the .dr2, or empty
    std::vector<std::string> operands;
    std::map<std::string, std::vector<std::string>> options;

    bool Flag(const std::string& name) const { return options.count(name) != 0; }
    std::optional<std::string> Text(const std::string& name) const;
    // Validated when parsed.
    double Seconds(const std::string& name, double fallback) const;
    long Count(const std::string& name, long fallback) const;
    std::vector<std::string> All(const std::string& name) const;
};

enum class ProjectOperand { None, Optional, Required };

struct CommandDef {
    const char* name;
    const char* operands;  // for help: "[PROJECT] EXPR..."
    const char* summary;
    ProjectOperand project;
    int min_operands;  // besides the project
    int max_operands;  // -1: any number
    std::vector<OptionDef> options;
    bool needs_ide;  // false: runs without a connection (see connects)
    // Further checks of operands and options; throws UsageError.
    void (*check)(const Invocation&);
    void (*run)(Session&, const Invocation&);
    // A command that needs no IDE may still ask for one (version --remote).
    bool (*connects)(const Invocation&) = nullptr;
};

// The command families.
const std::vector<CommandDef>& project_commands();
const std::vector<CommandDef>& run_control_commands();
const std::vector<CommandDef>& data_commands();
const std::vector<CommandDef>& general_commands();
const std::vector<CommandDef>& dap_commands();

// Every subcommand, in the order help lists them; null when unknown.
const std::vector<const CommandDef*>& all_commands();
const CommandDef* find_command(const std::string& name);

inline bool needs_connection(const Invocation& inv) {
    return inv.command->needs_ide || (inv.command->connects && inv.command->connects(inv));
}

}  // namespace rako::cli
