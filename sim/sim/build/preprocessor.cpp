/*
 * Reads a source line by line, follows its conditionals and quoted includes, and returns the lines
 * that take part with their macros expanded, along with the diagnostics. preprocess() makes one
 * Run per source; its File() strips comments, hands '#' lines to Directive() and expands the rest,
 * and Include() calls File() again for a header with the same macros, counters and result. #if
 * expressions go through resolve_defined() and then the evaluator, with MacroSymbols supplying
 * macro values. Most limits count per source in Run, while a BuildBudget can be shared by several
 * sources and can stop the work from another thread.
 */
#include "sim/build/preprocessor.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>

#include "sim/build/comment_stripper.h"
#include "sim/target/expression.h"
#include "sim/text_file.h"

namespace rako::sim {

namespace {

constexpr int kMaxIncludeDepth = 16;
constexpr int kMaxMacroDepth = 8;
// Limits that keep a hostile source from making a build endless or huge;
// each one reached is an error line naming the file and line, as a
// compiler reports its own limits.
constexpr int kMaxIncludes = 200;                // header files opened per source
constexpr size_t kMaxIncludedBytes = 16u << 20;  // their text in all
constexpr size_t kMaxLineExpansion = 64u << 10;  // one line after macro expansion
constexpr size_t kMaxExpansionWork = 16u << 20;  // characters expansion produces per source
constexpr long kMaxConditionWork = 1L << 16;     // macro text read for one #if

// The cast matters for bytes above 127: passing a negative char to isalnum is undefined.
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string_view first_word(std::string_view s) {
    size_t e = 0;
    while (e < s.size() && ident_char(s[e])) ++e;
    return s.substr(0, e);
}

std::string unquote(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return std::string(s);
}

// #if operands: a defined macro stands for its value, anything else for 0.
// Every macro text read counts against work; once it is spent, every
// further name is 0 and the caller reports the condition as too complex.
class MacroSymbols : public SymbolSource {
  public:
    MacroSymbols(const Defines& d, int depth, long& work) : defines_(d), depth_(depth), work_(work) {}
    std::optional<Value> ValueOf(std::string_view name) const override {
        auto it = defines_.find(name);
        if (it == defines_.end() || depth_ >= kMaxMacroDepth || work_ <= 0) return Value::OfInt(0);
        // An empty text counts as 1, so a bare name from the project's options is true in #if.
        if (it->second.empty()) return Value::OfInt(1);
        // The extra 1 charges for the lookup itself. Depth alone is a weak bound: eight levels
        // that each name the next one ten times would read over eleven million texts.
        work_ -= long(it->second.size()) + 1;
        if (work_ <= 0) return Value::OfInt(0);
        Evaluation e = evaluate(it->second, MacroSymbols(defines_, depth_ + 1, work_));
        return e.ok ? e.value : Value::OfInt(0);
    }
    std::optional<uint64_t> AddressOf(std::string_view) const override { return std::nullopt; }

  private:
    const Defines& defines_;
    int depth_;
    // Shared by reference with the nested sources and the caller, which is how ConditionValue()
    // sees what was spent, and why a const ValueOf() can lower it.
    long& work_;
};

// Replaces "defined NAME" and "defined(NAME)" by 1 or 0.
std::string resolve_defined(std::string_view expr, const Defines& d) {
    // Must run before evaluation, which would replace the tested name by its value. With A
    // defined, "defined(A) && B" becomes " 1  && B"; the spaces keep the digit from joining a
    // neighbour. Only whole words match, so is_defined stays as it is.
    std::string out;
    size_t i = 0;
    while (i < expr.size()) {
        bool boundary = i == 0 || !ident_char(expr[i - 1]);
        if (boundary && expr.substr(i, 7) == "defined" && (i + 7 == expr.size() || !ident_char(expr[i + 7]))) {
            size_t j = i + 7;
            while (j < expr.size() && expr[j] == ' ') ++j;
            bool paren = j < expr.size() && expr[j] == '(';
            if (paren) ++j;
            while (j < expr.size() && expr[j] == ' ') ++j;
            std::string_view name = first_word(expr.substr(j));
            j += name.size();
            while (paren && j < expr.size() && expr[j] == ' ') ++j;
            if (paren && j < expr.size() && expr[j] == ')') ++j;
            out += d.count(name) ? " 1 " : " 0 ";
            i = j;
            continue;
        }
        out += expr[i++];
    }
    return out;
}

// In the sequence #if 0, #elif 1, #else, the #elif sets taken, which keeps the #else inactive
// although its own value is true. A conditional inside an inactive block has parent_active false,
// so none of its branches can become active.
struct Condition {
    bool parent_active;
    bool active;
    bool taken;  // some branch of this #if was active
    bool in_else;
};

// State of one source with all its headers: macros, limits and diagnostics run on from file to
// file. File() is called once from outside, at depth 0, and Take() after it.
class Run {
  public:
    Run(Defines defines, const std::vector<std::filesystem::path>& dirs, BuildBudget& budget)
        : defines_(std::move(defines)), dirs_(dirs), budget_(budget) {}

    void File(const SourceInput& src, int depth, bool keep_lines) {
        // The stripper and the conditions belong to this one file, so a conditional or block
        // comment left open in a header does not carry over into the file that includes it.
        CommentStripper stripper(src.language);
        std::vector<Condition> conditions;
        uint32_t number = 0;
        for (std::string_view raw : split_lines(src.text)) {
            if (gave_up_ || budget_.stopped.load(std::memory_order_relaxed)) return;
            ++number;
            std::string line = stripper.Strip(raw);
            std::string_view t = trim(line);
            bool active = conditions.empty() || conditions.back().active;
            if (!t.empty() && t[0] == '#') {
                Directive(src, number, trim(t.substr(1)), conditions, active, depth);
                continue;
            }
            if (!active || t.empty()) continue;
            if (src.language == Language::Assembler && AssemblerDiagnostic(src, number, t)) continue;
            // Headers come with keep_lines false: their directives and assembler diagnostics
            // count, but their code lines are neither expanded nor returned.
            if (keep_lines) out_.lines.push_back({number, Expand(src, number, t)});
        }
        if (!conditions.empty()) Diagnose(true, src.display, number, "unterminated conditional directive");
    }

    Preprocessed Take() {
        out_.function_macros = std::move(function_like_);
        return std::move(out_);
    }

  private:
    void Diagnose(bool error, const std::string& file, uint32_t line, std::string text) {
        if (gave_up_) return;
        // Past the hundredth warning only the count grows, while errors are still listed. The
        // fiftieth error is followed by one more entry and sets gave_up_, which silences later
        // reports and makes File() return at every include level.
        if (!error && warnings_shown_ >= kMaxShownWarnings) {
            ++out_.hidden_warnings;
            return;
        }
        out_.diagnostics.push_back({error, file, line, std::move(text)});
        if (!error) ++warnings_shown_;
        if (error && ++errors_ >= kMaxErrors) {
            out_.diagnostics.push_back({true, file, line, "too many errors; compilation stopped"});
            gave_up_ = true;
        }
    }

    bool AssemblerDiagnostic(const SourceInput& src, uint32_t number, std::string_view t) {
        std::string_view word = first_word(t.substr(1));
        if (t[0] != '.' || (word != "warning" && word != "error")) return false;
        Diagnose(word == "error", src.display, number, unquote(t.substr(1 + word.size())));
        return true;
    }

    bool ConditionValue(const SourceInput& src, uint32_t number, std::string_view expr) {
        if (budget_.condition_work <= 0) return false;  // reported where it ran out
        long allowed = std::min(kMaxConditionWork, budget_.condition_work);
        long work = allowed;
        Evaluation e = evaluate(resolve_defined(expr, defines_), MacroSymbols(defines_, 0, work));
        // work starts at the smaller of the two limits and may end below 0, so the charge is
        // capped at what was allowed. With 70000 left, a condition may read up to 65536; if it
        // reads 100, 69900 stay.
        budget_.condition_work -= allowed - std::max(work, 0L);
        // An allowance below the limit of one condition means that the build's budget was what ran
        // out. Setting it to 0 makes later conditions false without a report for each.
        if (work <= 0 && allowed < kMaxConditionWork) {
            budget_.condition_work = 0;
            Diagnose(true, src.display, number,
                     "preprocessing limit reached: the build's #if expressions read more than " +
                         std::to_string(kMaxBuildConditionWork >> 20) + " MiB of macro text");
            return false;
        }
        if (work <= 0) {
            Diagnose(true, src.display, number,
                     "#if expression too complex to evaluate (its macros expand beyond " +
                         std::to_string(kMaxConditionWork) + " characters)");
            return false;
        }
        return e.ok && e.value.Truth();
    }

    void Directive(const SourceInput& src, uint32_t number, std::string_view t, std::vector<Condition>& conds,
                   bool active, int depth) {
        std::string_view word = first_word(t);
        std::string_view rest = trim(t.substr(word.size()));
        if (word == "if" || word == "ifdef" || word == "ifndef") {
            bool value = false;
            if (active) {
                std::string name(first_word(rest));
                // For #ifndef of an unknown name both sides are false, so the comparison gives
                // true.
                value =
                    word == "if" ? ConditionValue(src, number, rest) : (defines_.count(name) > 0) == (word == "ifdef");
            }
            // Pushed even in an inactive block, so that its #endif removes this entry and not the
            // outer one.
            conds.push_back({active, active && value, active && value, false});
        } else if (word == "elif" || word == "else") {
            if (conds.empty() || conds.back().in_else) {
                Diagnose(true, src.display, number, "#" + std::string(word) + " without #if");
                return;
            }
            Condition& c = conds.back();
            // The short circuit leaves an #elif unevaluated once a branch was taken, so it neither
            // reports errors nor spends budget.
            bool value = word == "else" || (c.parent_active && !c.taken && ConditionValue(src, number, rest));
            c.active = c.parent_active && !c.taken && value;
            c.taken = c.taken || c.active;
            c.in_else = word == "else";
        } else if (word == "endif") {
            if (conds.empty()) {
                Diagnose(true, src.display, number, "#endif without #if");
                return;
            }
            conds.pop_back();
        } else if (!active) {
            return;
        } else if (word == "warning" || word == "error") {
            Diagnose(word == "error", src.display, number, unquote(rest));
        } else if (word == "define") {
            std::string name(first_word(rest));
            if (name.empty()) return;
            defines_[name] = std::string(trim(rest.substr(name.size())));
            // A '(' right after the name makes the macro function-like: F(x) is marked, while "F
            // (x)" is an ordinary macro whose text is "(x)". A new definition of the same name can
            // change this either way.
            if (rest.substr(name.size(), 1) == "(")
                function_like_.insert(name);
            else
                function_like_.erase(name);
        } else if (word == "undef") {
            defines_.erase(std::string(first_word(rest)));
        } else if (word == "include") {
            Include(src, number, rest, depth);
        }
    }

    void Include(const SourceInput& src, uint32_t number, std::string_view rest, int depth) {
        if (rest.empty() || rest[0] != '"') return;  // <system> headers are the toolchain's
        size_t end = rest.find('"', 1);
        if (end == std::string_view::npos) {
            Diagnose(true, src.display, number, "#include expects \"FILENAME\"");
            return;
        }
        std::string name(rest.substr(1, end - 1));
        if (depth >= kMaxIncludeDepth) {
            Diagnose(true, src.display, number, "#include nested too deeply");
            return;
        }
        // Tested before a header is opened, so the last one may carry the total past the byte
        // limit.
        if (includes_ >= kMaxIncludes || included_bytes_ > kMaxIncludedBytes) {
            // Reported once; every later #include of the source is skipped.
            if (!include_limit_reported_)
                Diagnose(true, src.display, number,
                         "#include limit reached: more than " + std::to_string(kMaxIncludes) + " header files or " +
                             std::to_string(kMaxIncludedBytes >> 20) + " MiB of headers");
            include_limit_reported_ = true;
            return;
        }
        std::vector<std::filesystem::path> places{src.path.parent_path()};
        places.insert(places.end(), dirs_.begin(), dirs_.end());
        for (const auto& dir : places) {
            std::string why;
            std::filesystem::path p = dir / name;
            if (auto text = read_text_file(p, why)) {
                // Path and text both count, so a header found in another folder changes the hash
                // even when its text is equal; multiplying the earlier value by 31 makes the order
                // of the headers count.
                out_.headers_hash = std::hash<std::string>{}(p.string() + '\n' + *text) ^ (out_.headers_hash * 31);
                ++includes_;
                included_bytes_ += text->size();
                SourceInput header{name, p, std::move(*text), src.language};
                File(header, depth + 1, false);
                return;
            }
        }
        Diagnose(true, src.display, number, "cannot open include file \"" + name + "\"");
    }

    // Object-like macros replaced by their text, a few levels deep; strings
    // and function-like macros are left alone. A line that would grow past
    // its limit, or a source whose expansions together would, is an error
    // and keeps its unexpanded text.
    // Only macro text counts: a long line without macros is no expansion.
    std::string Expand(const SourceInput& src, uint32_t number, std::string_view line) {
        std::string text(line);
        if (expansion_spent_) return text;
        // Counts across all passes over this line. With A defined as B and B as 5, "x = A;"
        // becomes "x = B;", then "x = 5;", and a third pass that changes nothing ends the loop;
        // macro_text is then 2.
        size_t macro_text = 0;
        for (int depth = 0; depth < kMaxMacroDepth; ++depth) {
            std::string out;
            bool changed = false;
            char quote = 0;
            for (size_t i = 0; i < text.size();) {
                if (macro_text > kMaxLineExpansion || expansion_work_ + macro_text > kMaxExpansionWork) {
                    bool whole = expansion_work_ + macro_text > kMaxExpansionWork;
                    Diagnose(true, src.display, number,
                             whole ? "macro expansion limit reached: the source expands beyond " +
                                         std::to_string(kMaxExpansionWork >> 20) + " MiB"
                                   : "macro expansion too large: the line expands beyond " +
                                         std::to_string(kMaxLineExpansion) + " characters");
                    // Only the limit of the whole source turns expansion off for later lines; a
                    // line that grows too long by itself leaves the others alone.
                    expansion_spent_ = whole;
                    return std::string(line);
                }
                char c = text[i];
                if (quote || c == '"' || c == '\'') {
                    // A backslash is copied here and the character behind it just below, so an
                    // escaped quote does not end the string.
                    if (!quote)
                        quote = c;
                    else if (c == '\\')
                        out += text[i++];
                    else if (c == quote)
                        quote = 0;
                    if (i < text.size()) out += text[i++];
                    continue;
                }
                if (!ident_char(c) || (i > 0 && ident_char(text[i - 1]))) {
                    out += text[i++];
                    continue;
                }
                std::string_view word = first_word(std::string_view(text).substr(i));
                auto it = defines_.find(word);
                if (it != defines_.end() && !function_like_.count(it->first) &&
                    !std::isdigit(static_cast<unsigned char>(c))) {
                    out += it->second;
                    macro_text += it->second.size();
                    changed = true;
                } else {
                    out += word;
                }
                i += word.size();
            }
            text = std::move(out);
            if (!changed) break;
        }
        expansion_work_ += macro_text;
        return text;
    }

    Defines defines_;
    // Names whose latest #define was function-like; Expand() leaves them alone, and Take() hands
    // them over.
    std::set<std::string, std::less<>> function_like_;
    const std::vector<std::filesystem::path>& dirs_;
    BuildBudget& budget_;
    Preprocessed out_;
    int errors_ = 0;
    int warnings_shown_ = 0;
    bool gave_up_ = false;
    int includes_ = 0;
    size_t included_bytes_ = 0;
    bool include_limit_reported_ = false;
    size_t expansion_work_ = 0;
    bool expansion_spent_ = false;
};

}  // namespace

std::string Diagnostic::Format() const {
    return file + "(" + std::to_string(line) + "): " + (error ? "error: " : "warning: ") + text;
}

Preprocessed preprocess(const SourceInput& source, Defines defines,
                        const std::vector<std::filesystem::path>& include_dirs, BuildBudget& budget) {
    Run run(std::move(defines), include_dirs, budget);
    run.File(source, 0, true);
    return run.Take();
}

Preprocessed preprocess(const SourceInput& source, Defines defines,
                        const std::vector<std::filesystem::path>& include_dirs) {
    BuildBudget budget;
    return preprocess(source, std::move(defines), include_dirs, budget);
}

namespace {
// Empty items are skipped: "A, B=2;;C" gives A, B=2 and C. A space separates too, so a value
// cannot contain one.
template <class F>
void for_each_item(std::string_view list, F f) {
    size_t i = 0;
    while (i < list.size()) {
        size_t e = list.find_first_of(" \t,;", i);
        if (e == std::string_view::npos) e = list.size();
        if (e > i) f(list.substr(i, e - i));
        i = e + 1;
    }
}
}  // namespace

void add_defines(Defines& d, std::string_view list) {
    for_each_item(list, [&](std::string_view item) {
        size_t eq = item.find('=');
        // Splits at the first '=', so A=B=C gives A the text B=C. An item without '=' is stored
        // with an empty text, and a name already present is overwritten.
        d[std::string(item.substr(0, eq))] = eq == std::string_view::npos ? "" : std::string(item.substr(eq + 1));
    });
}

void remove_defines(Defines& d, std::string_view list) {
    for_each_item(list, [&](std::string_view item) { d.erase(std::string(item)); });
}

Language language_of(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    // The comparison is case-sensitive, and any other extension, or none, counts as C.
    return ext == ".s" || ext == ".S" || ext == ".asm" ? Language::Assembler : Language::C;
}

}  // namespace rako::sim
