// Assembler sources: a label declared .global (or .globl) starts a
// function; other labels are branch targets inside it. "bl"/"blx" call,
// "b label" branches ("b ." loops on itself), "bx lr" and a "pop" that loads
// pc return. Directives other than .global take no code space.
#include <cctype>
#include <map>
#include <set>
#include <string_view>

#include "sim/target/source_unit.h"
#include "sim/text_file.h"

namespace rako::sim {

namespace {

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$'; }

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view word_at(std::string_view s) {
    size_t e = 0;
    while (e < s.size() && ident_char(s[e])) ++e;
    return s.substr(0, e);
}

struct Pending {
    size_t function;
    size_t line;
    std::string label;
};

}  // namespace

SourceUnit parse_assembler(const std::vector<ActiveLine>& lines) {
    SourceUnit unit;
    std::set<std::string, std::less<>> globals;
    for (const auto& l : lines) {
        std::string_view t = trim(l.text);
        std::string_view w = word_at(t);
        if (w == ".global" || w == ".globl") globals.emplace(trim(t.substr(w.size())));
    }
    std::map<std::string, size_t, std::less<>> labels;  // of the current function
    std::vector<Pending> branches;
    auto resolve = [&]() {
        for (const auto& b : branches) {
            auto it = labels.find(b.label);
            auto& line = unit.functions[b.function].lines[b.line];
            if (it != labels.end()) line.next = int(it->second);
        }
        branches.clear();
        labels.clear();
    };
    for (const auto& l : lines) {
        std::string_view t = trim(l.text);
        std::string_view w = word_at(t);
        if (!w.empty() && t.size() > w.size() && t[w.size()] == ':') {
            std::string label(w);
            if (globals.count(label)) {
                resolve();
                unit.functions.push_back({label, {}});
            } else if (!unit.functions.empty()) {
                labels[label] = unit.functions.back().lines.size();
            }
            t = trim(t.substr(w.size() + 1));
            w = word_at(t);
        }
        if (t.empty() || t[0] == '.' || unit.functions.empty()) continue;
        DraftLine d;
        d.number = l.number;
        d.text = std::string(t);
        std::string mnemonic = lower(w);
        std::string_view operand = trim(t.substr(w.size()));
        auto& fn = unit.functions.back();
        if (mnemonic == "bl" || mnemonic == "blx") {
            d.call = std::string(word_at(operand));
            d.size = 4;
        } else if (mnemonic == "b" || mnemonic == "b.n" || mnemonic == "b.w" || mnemonic == "bal") {
            if (operand == ".")
                d.next = int(fn.lines.size());
            else
                branches.push_back({unit.functions.size() - 1, fn.lines.size(), std::string(word_at(operand))});
        } else if ((mnemonic == "bx" && lower(operand) == "lr") ||
                   (mnemonic == "pop" && lower(operand).find("pc") != std::string::npos)) {
            d.next = -1;
        } else if (mnemonic == "ldr" && operand.find('=') != std::string_view::npos) {
            d.size = 4;
        }
        fn.lines.push_back(std::move(d));
    }
    resolve();
    for (auto& f : unit.functions) {
        if (!f.lines.empty() && f.lines.back().next == -2) f.lines.back().next = -1;
    }
    return unit;
}

}  // namespace rako::sim
