// The program model that a build produces from the project's sources:
// functions made of source lines at addresses, global variables in memory,
// and the control flow the simulated target follows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rako::sim {

// What a line does to a global variable: "name op= expression".
struct Assignment {
    std::string target;
    std::string op;  // "=", "+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>"
    std::string expression;
};

// Output a line produces when it runs: printf/puts text for serial
// channel 0, vnt_message text for the target agent.
struct LineOutput {
    enum class Kind { Serial, Agent };
    Kind kind;
    std::string format;             // the string literal, escapes resolved
    std::vector<std::string> args;  // printf arguments, as written
};

struct SourceLine {
    uint32_t file = 0;    // index into Program::files
    uint32_t number = 0;  // 1-based line in the source
    std::string text;
    uint64_t address = 0;
    uint32_t size = 2;  // bytes; instructions are 2 bytes each
    int function = -1;
    int next = -1;     // line that runs after this one; -1: return to the caller
    std::string call;  // name of a function this line calls, if any
    int callee = -1;   // resolved call
    std::optional<Assignment> assignment;
    std::vector<LineOutput> outputs;
    std::vector<std::string> mentions;  // identifiers on the line (for read breakpoints)
};

struct Function {
    std::string name;
    uint32_t file = 0;
    uint64_t address = 0;
    uint64_t end = 0;  // first address after the function
    int first_line = -1;
    int last_line = -1;
};

struct Variable {
    std::string name;
    uint32_t type = 0;  // VTT code of one element
    uint32_t element_size = 4;
    uint32_t count = 1;  // elements (1 for a scalar)
    bool is_const = false;
    bool is_array = false;
    int64_t init = 0;  // initial value of a scalar
    double init_double = 0;
    uint64_t address = 0;
    uint32_t Size() const { return element_size * count; }
};

struct Program {
    std::vector<std::string> files;  // as the project names them
    std::vector<Function> functions;
    std::vector<SourceLine> lines;
    std::vector<Variable> variables;
    int entry = -1;  // function where execution starts after reset
    int main = -1;   // the function the debugger runs to
    uint64_t vector_table = 0;
    uint64_t stack_top = 0;
    uint64_t code_size = 0, ro_size = 0, rw_size = 0, zi_size = 0;
    std::vector<std::string> literals;  // string literals (RO data)
    uint64_t literal_base = 0;

    const Function* FindFunction(const std::string& name) const;
    const Variable* FindVariable(const std::string& name) const;
    // The line whose code covers address, or -1.
    int LineAt(uint64_t address) const;
    // The first line of the source line number in a file (by name), or -1.
    int LineOf(const std::string& file, uint32_t number) const;
};

}  // namespace rako::sim
