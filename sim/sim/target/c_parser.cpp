// C sources: top-level declarations become variables, function bodies
// become lines. Loops whose condition is constant true ("while (1)",
// "for (;;)") repeat; every other statement runs once, in order.
#include <cctype>
#include <cstdio>
#include <string_view>

#include "sim/target/source_unit.h"
#include "sim/text_file.h"

namespace rako::sim {

namespace {

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Calls on(i, c) for each character outside string and character literals
// until it returns true; the index of that character, or npos.
template <typename On>
size_t find_outside_literals(std::string_view s, On on) {
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (on(i, c)) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Braces outside string and character literals.
int brace_balance(std::string_view s, int& opens) {
    int balance = 0;
    opens = 0;
    find_outside_literals(s, [&](size_t, char c) {
        if (c == '{') {
            ++balance;
            ++opens;
        } else if (c == '}') {
            --balance;
        }
        return false;
    });
    return balance;
}

std::string without_spaces(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c != ' ' && c != '\t') out += c;
    }
    return out;
}

bool is_loop_head(std::string_view t, bool& forever) {
    std::string compact = without_spaces(t);
    bool loop = compact.rfind("while(", 0) == 0 || compact.rfind("for(", 0) == 0;
    forever =
        compact.rfind("while(1)", 0) == 0 || compact.rfind("while(true)", 0) == 0 || compact.rfind("for(;;)", 0) == 0;
    return loop;
}

// Only braces, "else" and spaces: nothing runs.
bool is_code(std::string_view t) {
    std::string rest;
    for (char c : t) {
        if (c != '{' && c != '}' && c != ' ' && c != '\t' && c != ';') rest += c;
    }
    return !rest.empty() && rest != "else" && rest != "do";
}

// "name(params)" before a body: the function's name, or empty.
std::string function_name(std::string_view head) {
    head = trim(head);
    if (head.empty() || head.back() != ')' || head.find('=') != std::string_view::npos) return {};
    for (std::string_view w : {"struct", "union", "enum", "typedef"}) {
        if (head.substr(0, w.size()) == w) return {};
    }
    size_t open = head.find('(');
    if (open == std::string_view::npos) return {};
    std::string_view before = trim(head.substr(0, open));
    size_t start = before.size();
    while (start > 0 && ident_char(before[start - 1])) --start;
    std::string_view name = before.substr(start);
    if (name.empty() || start == 0) return {};  // a type must come before the name
    return std::string(name);
}

struct Loop {
    int depth;  // brace depth inside the loop's block
    int head;   // the loop's line
    bool forever;
};

// A character C has no use for outside literals and comments, or 0.
char stray_character(std::string_view s) {
    size_t at = find_outside_literals(s, [&](size_t i, char c) {
        return c == '@' || c == '`' || (c == '\\' && i + 1 < s.size()) || static_cast<unsigned char>(c) >= 0x80 ||
               (static_cast<unsigned char>(c) < 0x20 && c != '\t');
    });
    return at == std::string_view::npos ? 0 : s[at];
}

std::string shown_character(char c) {
    if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f)
        return std::string("'") + c + "'";
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\%03o", static_cast<unsigned char>(c));
    return hex;
}

class CParser {
  public:
    explicit CParser(const std::set<std::string, std::less<>>& function_macros) : function_macros_(function_macros) {}

    SourceUnit Run(const std::vector<ActiveLine>& lines) {
        for (const auto& l : lines) Line(l);
        if (!function_ && depth_ == 0 && !trim(pending_).empty())
            Error(pending_line_, "expected ';' after top-level declaration");
        else if (function_ || depth_ > 0)
            Error(last_number_, "expected '}' at end of input");
        return std::move(unit_);
    }

  private:
    void Error(uint32_t number, std::string text) {
        if (unit_.errors.size() < size_t(kMaxErrors)) unit_.errors.push_back({number, std::move(text)});
    }

    void Line(const ActiveLine& l) {
        std::string_view t = trim(l.text);
        last_number_ = l.number;
        if (char c = stray_character(t)) Error(l.number, "stray " + shown_character(c) + " in program");
        int opens = 0;
        int balance = brace_balance(t, opens);
        if (!function_) {
            TopLevel(t, balance, opens);
            return;
        }
        BodyLine(l, t, balance, opens);
    }

    void TopLevel(std::string_view t, int balance, int opens) {
        if (depth_ > 0) {  // inside an aggregate: struct body or initialiser
            depth_ += balance;
            if (depth_ == 0) pending_.clear();
            return;
        }
        if (trim(pending_).empty()) {
            pending_line_ = last_number_;
            // A declaration starts with a name (a type, a qualifier, an
            // attribute); an empty one is a lone ';'.
            if (!t.empty() && !std::isalpha(static_cast<unsigned char>(t[0])) && t[0] != '_' && t[0] != ';' &&
                t[0] != '[')
                Error(last_number_, "expected declaration before " + shown_character(t[0]));
        }
        pending_ += " ";
        pending_ += std::string(t);
        if (opens > 0) {
            size_t brace = pending_.find('{');
            std::string name = function_name(pending_.substr(0, brace));
            depth_ = balance;
            if (!name.empty()) {
                unit_.functions.push_back({name, {}});
                function_ = &unit_.functions.back();
                loops_.clear();
                pending_loop_ = -1;
                if (depth_ <= 0) FinishFunction();
            } else if (depth_ <= 0) {
                depth_ = 0;
            }
            pending_.clear();
            return;
        }
        if (!pending_.empty() && pending_.back() == ';') {
            for (auto& v : parse_declaration(pending_)) unit_.variables.push_back(v);
            pending_.clear();
        }
    }

    void BodyLine(const ActiveLine& l, std::string_view t, int balance, int opens) {
        auto& lines = function_->lines;
        bool starts_block = t.substr(0, 1) == "{";
        if (pending_loop_ >= 0 && starts_block) {
            loops_.push_back({depth_ + 1, pending_loop_, pending_forever_});
        }
        pending_loop_ = -1;
        if (is_code(t)) {
            DraftLine d;
            d.number = l.number;
            d.text = std::string(t);
            // A few instructions per line, the same for the same text.
            d.size = 2 * (1 + uint32_t(std::hash<std::string>{}(d.text) % 3));
            bool forever = false;
            if (is_loop_head(t, forever)) {
                if (opens > 0)
                    loops_.push_back({depth_ + 1, int(lines.size()), forever});
                else if (!t.empty() && t.back() == ';')
                    d.next = forever ? int(lines.size()) : -2;
                else {
                    pending_loop_ = int(lines.size());
                    pending_forever_ = forever;
                }
            } else {
                analyse_statement(d);
                if (function_macros_.count(d.call)) d.call.clear();
                if (t.substr(0, 6) == "return" && (t.size() == 6 || !ident_char(t[6]))) d.next = -1;
            }
            lines.push_back(std::move(d));
        }
        int after = depth_ + balance;
        // Blocks closing on this line: a repeating loop goes back to its head.
        while (!loops_.empty() && after < loops_.back().depth) {
            Loop loop = loops_.back();
            loops_.pop_back();
            if (loop.forever && !lines.empty() && lines.back().next == -2) lines.back().next = loop.head;
        }
        depth_ = after;
        if (depth_ <= 0) FinishFunction();
    }

    void FinishFunction() {
        if (function_ && !function_->lines.empty() && function_->lines.back().next == -2)
            function_->lines.back().next = -1;
        if (function_ && function_->lines.empty()) {
            // An empty function still has its return instruction.
            DraftLine d;
            d.text = "}";
            d.number = last_number_;
            d.next = -1;
            function_->lines.push_back(d);
        }
        function_ = nullptr;
        depth_ = 0;
    }

    const std::set<std::string, std::less<>>& function_macros_;
    SourceUnit unit_;
    DraftFunction* function_ = nullptr;
    uint32_t pending_line_ = 0;
    std::string pending_;
    int depth_ = 0;
    uint32_t last_number_ = 0;
    std::vector<Loop> loops_;
    int pending_loop_ = -1;
    bool pending_forever_ = false;
};

}  // namespace

SourceUnit parse_c(const std::vector<ActiveLine>& lines, const std::set<std::string, std::less<>>& function_macros) {
    return CParser(function_macros).Run(lines);
}

}  // namespace rako::sim
