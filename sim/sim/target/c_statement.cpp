// Reading C statements and declarations just far enough for the model:
// calls, assignments to globals, printed text and variable types.
#include <cctype>
#include <string_view>

#include "RAKO.h"
#include "sim/target/expression.h"
#include "sim/target/source_unit.h"
#include "sim/text_file.h"

namespace rako::sim {

namespace {

bool ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool is_keyword(std::string_view w) {
    static constexpr std::string_view kWords[] = {"if",   "while", "for",   "switch",   "return", "sizeof", "do",
                                                  "else", "case",  "break", "continue", "goto",   "default"};
    for (auto k : kWords) {
        if (w == k) return true;
    }
    return false;
}

// The string literal starting at s[i] (a quote), escapes resolved; i moves past it.
std::string literal_at(std::string_view s, size_t& i) {
    std::string out;
    for (++i; i < s.size() && s[i] != '"'; ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size()) {
            char e = s[++i];
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == '0' ? '\0' : e;
        } else {
            out += c;
        }
    }
    ++i;
    return out;
}

// Arguments after the literal: "..., a, b)" gives {"a", "b"}.
std::vector<std::string> arguments_after(std::string_view s, size_t i) {
    std::vector<std::string> args;
    int depth = 0;
    std::string current;
    bool started = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c == '(') ++depth;
        if (c == ')' && depth-- == 0) break;
        if (c == ',' && depth == 0) {
            if (started) args.emplace_back(trim(current));
            current.clear();
            started = true;
            continue;
        }
        current += c;
    }
    if (started) args.emplace_back(trim(current));
    return args;
}

void find_output(DraftLine& line, std::string_view callee, size_t after_name) {
    LineOutput::Kind kind;
    if (callee == "printf" || callee == "puts") {
        kind = LineOutput::Kind::Serial;
    } else if (callee == "vnt_message") {
        kind = LineOutput::Kind::Agent;
    } else {
        return;
    }
    size_t q = line.text.find('"', after_name);
    if (q == std::string::npos) return;
    std::string format = literal_at(line.text, q);
    if (callee == "puts") format += '\n';
    line.outputs.push_back(
        {kind, format, callee == "printf" ? arguments_after(line.text, q) : std::vector<std::string>{}});
}

void find_assignment(DraftLine& line) {
    std::string_view t = trim(line.text);
    if (!t.empty() && t.back() == ';') t = trim(t.substr(0, t.size() - 1));
    if (t.size() > 2 && (t.substr(0, 2) == "++" || t.substr(0, 2) == "--")) {
        line.assignment = Assignment{std::string(trim(t.substr(2))), t.substr(0, 1) == "+" ? "+" : "-", "1"};
        return;
    }
    size_t n = 0;
    while (n < t.size() && ident_char(t[n])) ++n;
    if (n == 0 || !ident_start(t[0]) || is_keyword(t.substr(0, n))) return;
    std::string name(t.substr(0, n));
    std::string_view rest = trim(t.substr(n));
    if (rest == "++" || rest == "--") {
        line.assignment = Assignment{name, rest == "++" ? "+" : "-", "1"};
        return;
    }
    static constexpr std::string_view kOps[] = {"<<=", ">>=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "="};
    for (auto op : kOps) {
        if (rest.substr(0, op.size()) == op && rest.substr(0, 2) != "==") {
            line.assignment =
                Assignment{name, std::string(op.substr(0, op.size() - 1).empty() ? "=" : op.substr(0, op.size() - 1)),
                           std::string(trim(rest.substr(op.size())))};
            return;
        }
    }
}

}  // namespace

void analyse_statement(DraftLine& line) {
    std::string_view s = line.text;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '"' || s[i] == '\'') {
            char q = s[i++];
            while (i < s.size() && s[i] != q) i += s[i] == '\\' ? 2 : 1;
            ++i;
            continue;
        }
        if (!ident_start(s[i]) || (i > 0 && ident_char(s[i - 1]))) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < s.size() && ident_char(s[i])) ++i;
        std::string_view word = s.substr(start, i - start);
        size_t j = i;
        while (j < s.size() && s[j] == ' ') ++j;
        bool is_call = j < s.size() && s[j] == '(' && !is_keyword(word);
        if (is_call) {
            if (line.call.empty() && word != "printf" && word != "puts" && word != "vnt_message")
                line.call = std::string(word);
            find_output(line, word, j);
        } else if (!is_keyword(word)) {
            line.mentions.emplace_back(word);
        }
    }
    find_assignment(line);
}

namespace {

struct TypeInfo {
    std::string_view words;
    uint32_t vtt;
    uint32_t size;
};

constexpr TypeInfo kTypes[] = {
    {"char", VTT_char, 1},
    {"signed char", VTT_char, 1},
    {"unsigned char", VTT_uchar, 1},
    {"uint8_t", VTT_uchar, 1},
    {"int8_t", VTT_char, 1},
    {"bool", VTT_uchar, 1},
    {"_Bool", VTT_uchar, 1},
    {"short", VTT_short, 2},
    {"short int", VTT_short, 2},
    {"int16_t", VTT_short, 2},
    {"unsigned short", VTT_ushort, 2},
    {"unsigned short int", VTT_ushort, 2},
    {"uint16_t", VTT_ushort, 2},
    {"int", VTT_int, 4},
    {"signed", VTT_int, 4},
    {"signed int", VTT_int, 4},
    {"int32_t", VTT_int, 4},
    {"unsigned", VTT_uint, 4},
    {"unsigned int", VTT_uint, 4},
    {"uint32_t", VTT_uint, 4},
    {"size_t", VTT_uint, 4},
    {"long", VTT_long, 4},
    {"long int", VTT_long, 4},
    {"unsigned long", VTT_ulong, 4},
    {"unsigned long int", VTT_ulong, 4},
    {"long long", VTT_int64, 8},
    {"int64_t", VTT_int64, 8},
    {"unsigned long long", VTT_uint64, 8},
    {"uint64_t", VTT_uint64, 8},
    {"float", VTT_float, 4},
    {"double", VTT_double, 8},
};

class NoSymbols : public SymbolSource {
  public:
    std::optional<Value> ValueOf(std::string_view) const override { return std::nullopt; }
    std::optional<uint64_t> AddressOf(std::string_view) const override { return std::nullopt; }
};

std::vector<std::string> split_top_level(std::string_view s, char sep) {
    std::vector<std::string> parts;
    int depth = 0;
    std::string cur;
    for (char c : s) {
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        if (c == sep && depth == 0) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

}  // namespace

std::vector<Variable> parse_declaration(std::string_view decl) {
    decl = trim(decl);
    if (!decl.empty() && decl.back() == ';') decl = trim(decl.substr(0, decl.size() - 1));
    // The type is the leading words up to the first declarator.
    std::vector<std::string> parts = split_top_level(decl, ',');
    std::string_view first = trim(parts[0]);
    bool is_const = false;
    std::string type_words;
    size_t i = 0;
    std::string_view name_part;
    for (;;) {
        while (i < first.size() && first[i] == ' ') ++i;
        size_t s = i;
        while (i < first.size() && ident_char(first[i])) ++i;
        std::string_view w = first.substr(s, i - s);
        if (w.empty()) return {};
        if (w == "extern" || w == "typedef" || w == "struct" || w == "union" || w == "enum") return {};
        size_t j = i;
        while (j < first.size() && first[j] == ' ') ++j;
        bool last_word = j >= first.size() || !ident_start(first[j]);
        if (last_word) {
            name_part = first.substr(s);
            break;
        }
        if (w == "const")
            is_const = true;
        else if (w != "static" && w != "volatile" && w != "register")
            type_words += (type_words.empty() ? "" : " ") + std::string(w);
    }
    const TypeInfo* type = nullptr;
    for (const auto& t : kTypes) {
        if (t.words == type_words) type = &t;
    }
    if (!type) return {};
    parts[0] = std::string(name_part);
    std::vector<Variable> vars;
    for (const auto& p : parts) {
        std::string_view d = trim(p);
        bool pointer = false;
        while (!d.empty() && (d[0] == '*' || d[0] == ' ')) {
            pointer = pointer || d[0] == '*';
            d.remove_prefix(1);
        }
        size_t n = 0;
        while (n < d.size() && ident_char(d[n])) ++n;
        if (n == 0 || d.find('(') != std::string_view::npos) return {};
        Variable v;
        v.name = std::string(d.substr(0, n));
        v.type = pointer ? uint32_t(VTT_ptr) : type->vtt;
        v.element_size = pointer ? 4 : type->size;
        v.is_const = is_const;
        std::string_view rest = trim(d.substr(n));
        if (!rest.empty() && rest[0] == '[') {
            size_t close = rest.find(']');
            if (close == std::string_view::npos) return {};
            Evaluation e = evaluate(rest.substr(1, close - 1), NoSymbols());
            if (!e.ok || e.value.AsInt() <= 0 || e.value.AsInt() > 65536) return {};
            v.count = uint32_t(e.value.AsInt());
            v.is_array = true;
            rest = trim(rest.substr(close + 1));
        }
        if (!rest.empty() && rest[0] == '=' && !v.is_array) {
            Evaluation e = evaluate(rest.substr(1), NoSymbols());
            if (e.ok) {
                v.init = e.value.AsInt();
                v.init_double = e.value.AsDouble();
            }
        }
        vars.push_back(v);
    }
    return vars;
}

}  // namespace rako::sim
