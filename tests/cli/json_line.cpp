/*
 * Reads one line of text as a flat JSON object by recursive descent, with a cursor that moves from
 * left to right. parse_json_line drives a Parser through the braces, names and values and sorts
 * string and number values into the two maps of JsonObject. A failure in any part gives nullopt
 * for the whole line, so callers never see a half-filled object.
 */
#include "json_line.h"

#include <cctype>
#include <cstdlib>

namespace rako::test {

namespace {

// Holds a reference to the text, so the line must outlive the parser. i is the index of the next
// unread character and never passes the end.
struct Parser {
    const std::string& s;
    size_t i = 0;

    void blanks() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    }
    // Skips blanks first, and they stay skipped even when c is not found. The cursor passes c
    // itself only on a match.
    bool take(char c) {
        blanks();
        if (i < s.size() && s[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    std::optional<std::string> string() {
        if (!take('"')) return std::nullopt;
        std::string out;
        while (i < s.size()) {
            // Read as unsigned, so the bytes of UTF-8 text from 0x80 up are not negative and do
            // not fall under the control character check below.
            unsigned char c = static_cast<unsigned char>(s[i++]);
            if (c == '"') return out;
            if (c < 0x20) return std::nullopt;
            if (c != '\\') {
                out += char(c);
                continue;
            }
            if (i >= s.size()) return std::nullopt;
            char e = s[i++];
            switch (e) {
            case '"': case '\\': case '/': out += e; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                if (i + 4 > s.size()) return std::nullopt;
                // All four characters are checked first because strtoul would also accept a sign
                // or leading spaces.
                for (size_t k = 0; k < 4; ++k)
                    if (!std::isxdigit(static_cast<unsigned char>(s[i + k]))) return std::nullopt;
                unsigned long cp = std::strtoul(s.substr(i, 4).c_str(), nullptr, 16);
                i += 4;
                out += cp < 0x80 ? char(cp) : '?';
                break;
            }
            default: return std::nullopt;
            }
        }
        return std::nullopt;
    }
    std::optional<double> number() {
        blanks();
        size_t start = i;
        if (i < s.size() && s[i] == '-') ++i;
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
        // A zero may not be followed by another digit, so 01 is refused while 0 and 0.5 pass.
        if (s[i] == '0' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1]))) return std::nullopt;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        if (i < s.size() && s[i] == '.') {
            ++i;
            if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        }
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
            if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return std::nullopt;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        }
        // Only the checked characters are converted: -0.5e3 gives -500.
        return std::strtod(s.substr(start, i - start).c_str(), nullptr);
    }
    bool word(const char* w) {
        blanks();
        size_t n = std::char_traits<char>::length(w);
        // Compares just the length of w, so "truex" matches here too, but the x then makes the
        // caller's search for a comma or brace fail.
        if (s.compare(i, n, w) != 0) return false;
        i += n;
        return true;
    }
};

}  // namespace

std::optional<JsonObject> parse_json_line(const std::string& line) {
    Parser p{line};
    JsonObject obj;
    if (!p.take('{')) return std::nullopt;
    if (!p.take('}')) {
        do {
            auto key = p.string();
            if (!key || !p.take(':')) return std::nullopt;
            p.blanks();
            if (p.i < line.size() && line[p.i] == '"') {
                auto v = p.string();
                if (!v) return std::nullopt;
                // A name that appears again with the same kind of value replaces the earlier one.
                obj.strings[*key] = *v;
            } else if (auto n = p.number()) {
                obj.numbers[*key] = *n;
            } else if (!p.word("true") && !p.word("false") && !p.word("null")) {
                return std::nullopt;
            }
        } while (p.take(','));
        if (!p.take('}')) return std::nullopt;
    }
    p.blanks();
    // Anything after the closing brace, such as a second object on the same line, makes the line
    // invalid.
    if (p.i != line.size()) return std::nullopt;
    return obj;
}

}  // namespace rako::test
