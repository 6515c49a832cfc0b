// What a compiler's front end would tell about a source: the lines that
// take part (after comments and inactive conditional blocks are removed) and
// the diagnostics of #warning, #error, .warning, .error and missing includes.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rako::sim {

enum class Language { C, Assembler };

struct Diagnostic {
    bool error = false;
    std::string file;  // as the project names it
    uint32_t line = 0;
    std::string text;
    // "file(line): warning: text"
    std::string Format() const;
};

struct ActiveLine {
    uint32_t number = 0;
    std::string text;  // comments removed
};

struct Preprocessed {
    std::vector<ActiveLine> lines;
    std::vector<Diagnostic> diagnostics;
    // Warnings past the ones shown; they still count as warnings.
    uint32_t hidden_warnings = 0;
    // The headers read (where and what), so that an edit of one is seen.
    size_t headers_hash = 0;
    // Function-like macros: a use of one is no call of a function.
    std::set<std::string, std::less<>> function_macros;
};

// Limits a compiler has: each source stops after this many errors and shows
// at most this many warnings.
inline constexpr int kMaxErrors = 50;
inline constexpr int kMaxShownWarnings = 100;

// What one build may spend on preprocessing across all its sources: the
// macro text its #if expressions read. A build that reaches it reports an
// error, as it does for the limits of one source.
inline constexpr long kMaxBuildConditionWork = 4L << 20;
struct BuildBudget {
    long condition_work = kMaxBuildConditionWork;
    // Set from another thread when the build is dropped: preprocessing
    // stops at the next line.
    std::atomic<bool> stopped{false};
};

using Defines = std::map<std::string, std::string, std::less<>>;

struct SourceInput {
    std::string display;  // name used in diagnostics
    std::filesystem::path path;
    std::string text;
    Language language = Language::C;
};

// Quoted includes are looked up beside the including file, then in
// include_dirs; what they define counts for the rest of the source.
Preprocessed preprocess(const SourceInput& source, Defines defines,
                        const std::vector<std::filesystem::path>& include_dirs, BuildBudget& budget);
// One source on its own, with a build's budget.
Preprocessed preprocess(const SourceInput& source, Defines defines,
                        const std::vector<std::filesystem::path>& include_dirs);

// "NAME" and "NAME=VALUE" items separated by spaces, commas or semicolons.
void add_defines(Defines& d, std::string_view list);
void remove_defines(Defines& d, std::string_view list);

Language language_of(const std::filesystem::path& p);

}  // namespace rako::sim
