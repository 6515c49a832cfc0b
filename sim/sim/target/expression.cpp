#include "sim/target/expression.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "RAKO.h"

namespace rako::sim {

namespace {

using Kind = Value::Kind;

bool is_ident_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

Kind wider(Kind a, Kind b) { return a > b ? a : b; }

Value make(Kind k, int64_t v) {
    switch (k) {
        case Kind::Int:
            return Value::OfInt(v);
        case Kind::UInt:
            return Value::OfUint(uint64_t(v));
        case Kind::Int64:
            return Value::OfInt64(v);
        case Kind::UInt64:
            return Value::OfUint64(uint64_t(v));
        case Kind::Ptr:
            return Value::OfPtr(uint64_t(v));
        case Kind::Double:
            return Value::OfDouble(double(v));
    }
    return Value::OfInt(v);
}

bool is_unsigned(Kind k) { return k == Kind::UInt || k == Kind::UInt64 || k == Kind::Ptr; }

// Recursive descent, one function per precedence level. Depth is bounded so
// that a deeply nested input cannot exhaust the stack.
class Parser {
  public:
    Parser(std::string_view text, const SymbolSource& symbols) : s_(text), symbols_(symbols) {}

    Evaluation Run() {
        Evaluation e;
        Skip();
        if (pos_ >= s_.size()) return Failure(DR_STATUS_PARSE_ERROR, "empty expression");
        Value v;
        if (!LogicalOr(v)) return Failure(status_, error_);
        Skip();
        if (pos_ < s_.size()) return Failure(DR_STATUS_PARSE_ERROR, "unexpected '" + std::string(1, s_[pos_]) + "'");
        e.ok = true;
        e.value = v;
        return e;
    }

  private:
    static constexpr int kMaxDepth = 64;

    Evaluation Failure(uint32_t status, std::string text) {
        Evaluation e;
        e.status = status;
        e.error = std::move(text);
        return e;
    }
    bool Fail(uint32_t status, std::string text) {
        if (error_.empty()) {
            status_ = status;
            error_ = std::move(text);
        }
        return false;
    }
    void Skip() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    bool Take(std::string_view op) {
        Skip();
        if (s_.substr(pos_, op.size()) != op) return false;
        // "&" must not take the first half of "&&", nor "<" of "<<" or "<=".
        if (op.size() == 1 && pos_ + 1 < s_.size()) {
            char next = s_[pos_ + 1];
            if ((op == "&" && next == '&') || (op == "|" && next == '|') ||
                (op == "<" && (next == '<' || next == '=')) || (op == ">" && (next == '>' || next == '=')) ||
                (op == "!" && next == '=') || (op == "=" && next == '='))
                return false;
        }
        pos_ += op.size();
        return true;
    }

    using Level = bool (Parser::*)(Value&);

    bool BinaryLevel(Value& v, Level next, std::initializer_list<std::string_view> ops) {
        if (!(this->*next)(v)) return false;
        for (;;) {
            std::string_view matched;
            for (auto op : ops) {
                if (Take(op)) {
                    matched = op;
                    break;
                }
            }
            if (matched.empty()) return true;
            Value rhs;
            if (!(this->*next)(rhs)) return false;
            if (!Apply(matched, v, rhs)) return false;
        }
    }

    bool LogicalOr(Value& v) {
        if (++depth_ > kMaxDepth) return Fail(DR_STATUS_PARSE_ERROR, "expression nested too deeply");
        bool ok = BinaryLevel(v, &Parser::LogicalAnd, {"||"});
        --depth_;
        return ok;
    }
    bool LogicalAnd(Value& v) { return BinaryLevel(v, &Parser::BitOr, {"&&"}); }
    bool BitOr(Value& v) { return BinaryLevel(v, &Parser::BitXor, {"|"}); }
    bool BitXor(Value& v) { return BinaryLevel(v, &Parser::BitAnd, {"^"}); }
    bool BitAnd(Value& v) { return BinaryLevel(v, &Parser::Equality, {"&"}); }
    bool Equality(Value& v) { return BinaryLevel(v, &Parser::Relation, {"==", "!="}); }
    bool Relation(Value& v) { return BinaryLevel(v, &Parser::Shift, {"<=", ">=", "<", ">"}); }
    bool Shift(Value& v) { return BinaryLevel(v, &Parser::Additive, {"<<", ">>"}); }
    bool Additive(Value& v) { return BinaryLevel(v, &Parser::Multiplicative, {"+", "-"}); }
    bool Multiplicative(Value& v) { return BinaryLevel(v, &Parser::Unary, {"*", "/", "%"}); }

    bool Unary(Value& v) {
        if (++depth_ > kMaxDepth) return Fail(DR_STATUS_PARSE_ERROR, "expression nested too deeply");
        bool ok;
        if (Take("-")) {
            ok = Unary(v);
            if (ok)
                v = v.IsDouble() ? Value::OfDouble(-v.d)
                                 : make(v.kind == Kind::Ptr ? Kind::UInt : v.kind, int64_t(0 - uint64_t(v.i)));
        } else if (Take("+")) {
            ok = Unary(v);
        } else if (Take("!")) {
            ok = Unary(v);
            if (ok) v = Value::OfInt(!v.Truth());
        } else if (Take("~")) {
            ok = Unary(v);
            if (ok && v.IsDouble()) ok = Fail(DR_STATUS_PARSE_ERROR, "'~' needs an integer");
            if (ok) v = make(v.kind, ~v.i);
        } else if (Take("&")) {
            ok = AddressOf(v);
        } else {
            ok = Primary(v);
        }
        --depth_;
        return ok;
    }

    bool AddressOf(Value& v) {
        Skip();
        std::string_view name = Identifier();
        if (name.empty()) return Fail(DR_STATUS_PARSE_ERROR, "'&' needs a symbol name");
        auto a = symbols_.AddressOf(name);
        if (!a) return Fail(DR_STATUS_NOT_FOUND, "no symbol '" + std::string(name) + "' with an address");
        v = Value::OfPtr(*a);
        return true;
    }

    std::string_view Identifier() {
        size_t start = pos_;
        if (pos_ < s_.size() && is_ident_start(s_[pos_])) {
            while (pos_ < s_.size() && is_ident_char(s_[pos_])) ++pos_;
        }
        return s_.substr(start, pos_ - start);
    }

    bool Primary(Value& v) {
        Skip();
        if (pos_ >= s_.size()) return Fail(DR_STATUS_PARSE_ERROR, "expression ends too early");
        char c = s_[pos_];
        if (c == '(') {
            ++pos_;
            if (!LogicalOr(v)) return false;
            if (!Take(")")) return Fail(DR_STATUS_PARSE_ERROR, "missing ')'");
            return true;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return Number(v);
        if (is_ident_start(c)) {
            std::string_view name = Identifier();
            auto value = symbols_.ValueOf(name);
            if (!value) return Fail(DR_STATUS_NOT_FOUND, "unknown symbol '" + std::string(name) + "'");
            v = *value;
            return true;
        }
        return Fail(DR_STATUS_PARSE_ERROR, "unexpected '" + std::string(1, c) + "'");
    }

    bool Number(Value& v) {
        size_t start = pos_;
        while (pos_ < s_.size() && (is_ident_char(s_[pos_]) || s_[pos_] == '.')) ++pos_;
        std::string_view tok = s_.substr(start, pos_ - start);
        bool hex = tok.size() > 1 && tok[0] == '0' && (tok[1] == 'x' || tok[1] == 'X');
        if (!hex && tok.find_first_of(".eE") != std::string_view::npos) {
            std::string copy(tok);
            if (!copy.empty() && (copy.back() == 'f' || copy.back() == 'F')) copy.pop_back();
            char* end = nullptr;
            double d = std::strtod(copy.c_str(), &end);
            if (end != copy.c_str() + copy.size())
                return Fail(DR_STATUS_PARSE_ERROR, "bad number '" + std::string(tok) + "'");
            v = Value::OfDouble(d);
            return true;
        }
        bool is_u = false;
        int longs = 0;
        while (!tok.empty() && (tok.back() == 'u' || tok.back() == 'U' || tok.back() == 'l' || tok.back() == 'L')) {
            if (tok.back() == 'u' || tok.back() == 'U')
                is_u = true;
            else
                ++longs;
            tok.remove_suffix(1);
        }
        int base = 10;
        if (hex) {
            tok.remove_prefix(2);
            base = 16;
        } else if (tok.size() > 1 && tok[0] == '0') {
            tok.remove_prefix(1);
            base = 8;
        }
        uint64_t raw = 0;
        auto [end, ec] = std::from_chars(tok.data(), tok.data() + tok.size(), raw, base);
        if (tok.empty() || ec != std::errc() || end != tok.data() + tok.size())
            return Fail(DR_STATUS_PARSE_ERROR, "bad number '" + std::string(s_.substr(start, pos_ - start)) + "'");
        bool wide = longs >= 2 || raw > 0xFFFFFFFFull;
        if (wide) {
            v = is_u || raw > uint64_t(INT64_MAX) ? Value::OfUint64(raw) : Value::OfInt64(int64_t(raw));
        } else {
            v = is_u || raw > 0x7FFFFFFFull ? Value::OfUint(raw) : Value::OfInt(int64_t(raw));
        }
        return true;
    }

    bool Apply(std::string_view op, Value& a, const Value& b) {
        if (op == "&&") {
            a = Value::OfInt(a.Truth() && b.Truth());
            return true;
        }
        if (op == "||") {
            a = Value::OfInt(a.Truth() || b.Truth());
            return true;
        }
        Kind k = wider(a.kind, b.kind);
        bool compare = op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=";
        if (k == Kind::Double) {
            double x = a.AsDouble(), y = b.AsDouble();
            if (compare) {
                a = Value::OfInt(CompareValues(op, x, y));
                return true;
            }
            if (op == "+")
                a = Value::OfDouble(x + y);
            else if (op == "-")
                a = Value::OfDouble(x - y);
            else if (op == "*")
                a = Value::OfDouble(x * y);
            else if (op == "/") {
                if (y == 0.0) return Fail(DR_STATUS_FAILED, "division by zero");
                a = Value::OfDouble(x / y);
            } else {
                return Fail(DR_STATUS_PARSE_ERROR, "'" + std::string(op) + "' needs integers");
            }
            return true;
        }
        // Integers are computed in 64 bits and cut to the result's width.
        uint64_t x = uint64_t(a.i), y = uint64_t(b.i);
        if (compare) {
            bool r = is_unsigned(k) ? CompareValues(op, x, y) : CompareValues(op, a.i, b.i);
            a = Value::OfInt(r);
            return true;
        }
        uint64_t r = 0;
        if (op == "+")
            r = x + y;
        else if (op == "-")
            r = x - y;
        else if (op == "*")
            r = x * y;
        else if (op == "/" || op == "%") {
            if (y == 0) return Fail(DR_STATUS_FAILED, "division by zero");
            if (is_unsigned(k))
                r = op == "/" ? x / y : x % y;
            else if (a.i == INT64_MIN && b.i == -1)
                r = op == "/" ? x : 0;
            else
                r = uint64_t(op == "/" ? a.i / b.i : a.i % b.i);
        } else if (op == "&")
            r = x & y;
        else if (op == "|")
            r = x | y;
        else if (op == "^")
            r = x ^ y;
        else if (op == "<<")
            r = y >= 64 ? 0 : x << y;
        else if (op == ">>") {
            if (is_unsigned(k))
                r = y >= 64 ? 0 : x >> y;
            else
                r = uint64_t(a.i >> (y >= 63 ? 63 : y));
        }
        a = make(k, int64_t(r));
        return true;
    }

    template <class T>
    static bool CompareValues(std::string_view op, T x, T y) {
        if (op == "==") return x == y;
        if (op == "!=") return x != y;
        if (op == "<") return x < y;
        if (op == ">") return x > y;
        if (op == "<=") return x <= y;
        return x >= y;
    }

    std::string_view s_;
    const SymbolSource& symbols_;
    size_t pos_ = 0;
    int depth_ = 0;
    uint32_t status_ = DR_STATUS_PARSE_ERROR;
    std::string error_;
};

}  // namespace

Evaluation evaluate(std::string_view text, const SymbolSource& symbols) { return Parser(text, symbols).Run(); }

}  // namespace rako::sim
