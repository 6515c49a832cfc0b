// What parsing one source file yields, before the link gives addresses:
// functions with their lines (control flow as indices into the function's
// own lines) and global variables.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "sim/build/preprocessor.h"
#include "sim/target/program.h"

namespace rako::sim {

struct DraftLine {
    uint32_t number = 0;
    std::string text;
    uint32_t size = 2;
    int next = -2;  // -2: the following line; -1: return; otherwise an index in the function
    std::string call;
    std::optional<Assignment> assignment;
    std::vector<LineOutput> outputs;
    std::vector<std::string> mentions;
};

struct DraftFunction {
    std::string name;
    std::vector<DraftLine> lines;
};

struct SourceError {
    uint32_t line = 0;
    std::string text;
};

struct SourceUnit {
    std::vector<DraftFunction> functions;
    std::vector<Variable> variables;
    // What a compiler refuses as not C (at most kMaxErrors).
    std::vector<SourceError> errors;
};

// Uses of the function-like macros are no calls.
SourceUnit parse_c(const std::vector<ActiveLine>& lines,
                   const std::set<std::string, std::less<>>& function_macros = {});
SourceUnit parse_assembler(const std::vector<ActiveLine>& lines);

// Fills call, assignment, outputs and mentions of a C statement line.
void analyse_statement(DraftLine& line);
// The global variable declarations of one top-level C declaration ("int a = 1, b[4];").
std::vector<Variable> parse_declaration(std::string_view declaration);

}  // namespace rako::sim
