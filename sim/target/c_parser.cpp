// C sources: top-level declarations become variables, function bodies
// become lines. Loops whose condition is constant true ("while (1)",
// "for (;;)") repeat; every other statement runs once, in order.
#include <cctype>
#include <string_view>

#include "target/source_unit.h"
#include "text_file.h"

namespace rako::sim {

namespace {

bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Braces outside string and character literals.
int brace_balance(std::string_view s, int& opens) {
    // opens is counted apart from the balance because "} else {" balances to 0 and still opens a
    // block.
    int balance = 0;
    opens = 0;
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            // Skips the escaped character, so an escaped quote does not end the literal.
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '{') {
            ++balance;
            ++opens;
        } else if (c == '}') {
            --balance;
        }
    }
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
    // Only these literal forms count as endless. They are compared without blanks, so "while ( 1
    // )" matches too.
    forever = compact.rfind("while(1)", 0) == 0 || compact.rfind("while(true)", 0) == 0 ||
              compact.rfind("for(;;)", 0) == 0;
    return loop;
}

// Only braces, "else" and spaces: nothing runs.
bool is_code(std::string_view t) {
    // "} else {" is reduced to "else" and is no code, while "else x = 1;" leaves "elsex=1" and is.
    std::string rest;
    for (char c : t) {
        if (c != '{' && c != '}' && c != ' ' && c != '\t' && c != ';') rest += c;
    }
    return !rest.empty() && rest != "else" && rest != "do";
}

// "name(params)" before a body: the function's name, or empty.
std::string function_name(std::string_view head) {
    head = trim(head);
    // A head containing '=' is an initialiser, not a function.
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
    int depth;      // brace depth inside the loop's block
    int head;       // the loop's line
    bool forever;
};

// Goes through the source line by line in two modes: while function_ is null, top_level gathers
// declarations; once a function's head and brace are seen, body_line turns its lines into draft
// lines until finish_function switches back. An object serves one run, since the result is moved
// out.
class CParser {
public:
    SourceUnit run(const std::vector<ActiveLine>& lines) {
        for (const auto& l : lines) line(l);
        return std::move(unit_);
    }

private:
    void line(const ActiveLine& l) {
        std::string_view t = trim(l.text);
        last_number_ = l.number;
        int opens = 0;
        int balance = brace_balance(t, opens);
        if (!function_) {
            top_level(t, balance, opens);
            return;
        }
        body_line(l, t, balance, opens);
    }

    void top_level(std::string_view t, int balance, int opens) {
        if (depth_ > 0) {  // inside an aggregate: struct body or initialiser
            // Skips the aggregate's lines up to and including the one that brings the depth back
            // to 0.
            depth_ += balance;
            if (depth_ == 0) pending_.clear();
            return;
        }
        // Lines are joined until a brace or semicolon, so a head spread over several lines is seen
        // whole; the blank keeps words from running together.
        pending_ += " ";
        pending_ += std::string(t);
        if (opens > 0) {
            size_t brace = pending_.find('{');
            std::string name = function_name(pending_.substr(0, brace));
            depth_ = balance;
            if (!name.empty()) {
                unit_.functions.push_back({name, {}});
                // Points into the functions vector. It stays valid because no other function is
                // added before finish_function clears it.
                function_ = &unit_.functions.back();
                loops_.clear();
                pending_loop_ = -1;
                // A body opened and closed on the head's line balances to 0 and ends here, which
                // leaves the function with the single return line added by finish_function.
                if (depth_ <= 0) finish_function();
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

    void body_line(const ActiveLine& l, std::string_view t, int balance, int opens) {
        auto& lines = function_->lines;
        bool starts_block = t.substr(0, 1) == "{";
        // The loop's head was the previous line and its brace starts this one. On any other line
        // the head is forgotten, so a body without braces is not tracked as a loop.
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
                // With the brace on the head's line the block is recorded at once. "while (1) { }"
                // on one line is pushed here and popped below, so its next becomes its own index.
                // A head ending in ';' has no block: an endless one loops on itself, another runs
                // on.
                if (opens > 0) loops_.push_back({depth_ + 1, int(lines.size()), forever});
                else if (!t.empty() && t.back() == ';') d.next = forever ? int(lines.size()) : -2;
                else {
                    pending_loop_ = int(lines.size());
                    pending_forever_ = forever;
                }
            } else {
                analyse_statement(d);
                // The character after the word is tested so that a name such as "returned" is not
                // taken for a return.
                if (t.substr(0, 6) == "return" && (t.size() == 6 || !ident_char(t[6]))) d.next = -1;
            }
            lines.push_back(std::move(d));
        }
        // For an endless loop opened at depth 1, the recorded depth is 2; its "}" brings this to
        // 1, which is below 2 and closes the loop.
        int after = depth_ + balance;
        // Blocks closing on this line: a repeating loop goes back to its head.
        while (!loops_.empty() && after < loops_.back().depth) {
            Loop loop = loops_.back();
            loops_.pop_back();
            if (loop.forever && !lines.empty() && lines.back().next == -2) lines.back().next = loop.head;
        }
        depth_ = after;
        if (depth_ <= 0) finish_function();
    }

    void finish_function() {
        // A last line with no jump set becomes the return, so execution ends with the function.
        if (function_ && !function_->lines.empty() && function_->lines.back().next == -2) function_->lines.back().next = -1;
        if (function_ && function_->lines.empty()) {
            // An empty function still has its return instruction.
            DraftLine d;
            d.text = "}";
            d.number = last_number_;
            d.next = -1;
            function_->lines.push_back(d);
        }
        // Null sends the next line to top_level again. The depth is set to 0 because surplus
        // closing braces may have made it negative.
        function_ = nullptr;
        depth_ = 0;
    }

    SourceUnit unit_;
    DraftFunction* function_ = nullptr;
    // Top-level text gathered since the last complete declaration or function head.
    std::string pending_;
    // Open braces: of the current function's body, or of the aggregate being skipped at top level.
    int depth_ = 0;
    uint32_t last_number_ = 0;
    std::vector<Loop> loops_;
    // Index of a loop head still waiting for its brace, or -1.
    int pending_loop_ = -1;
    bool pending_forever_ = false;
};

}  // namespace

SourceUnit parse_c(const std::vector<ActiveLine>& lines) { return CParser().run(lines); }

}  // namespace rako::sim
