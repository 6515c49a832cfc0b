// Creating, changing and listing breakpoints. Create and change answer at
// once and complete with a DBG_CHANGE_BP notification.
#include <algorithm>
#include <array>
#include <cctype>

#include "RAKO.h"
#include "sim/ide.h"
#include "sim/session/command.h"
#include "sim/target/expression.h"
#include "sim/target/target_symbols.h"

namespace rako::sim {

namespace {

constexpr uint32_t kBkparmHeader = 20;
constexpr size_t kMaxExpression = 511;  // a BKRSP holds at most 512 expression bytes

void complete(Ide& ide, uint32_t status, const Breakpoint& b) {
    ide.out.Send(item_msg(DBG_CHANGE_BP, status, bkrsp_of(b)));
}

// Used by create alone. change reports its failures in the Answer instead, so a host has to watch
// both ways.
void refuse(Ide& ide, uint32_t status, const std::string& text) {
    ide.out.Send(detail_msg(DBG_CHANGE_BP, DBG_CHANGE_BP, status, text));
}

// "file.c:42" names the first code of that source line.
std::optional<uint64_t> line_address(const Program& p, const std::string& expr) {
    // Splitting at the last colon keeps a drive letter in the file part: "C:\a.c:42" gives
    // "C:\a.c" and 42. An empty file or number gives no address, and create then tries the text as
    // an expression.
    size_t colon = expr.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == expr.size()) return std::nullopt;
    uint32_t number = 0;
    for (size_t i = colon + 1; i < expr.size(); ++i) {
        // The bound is tested before the multiplication, so number is at most 10000000 there and
        // at most 100000009 afterwards, which fits 32 bits. The cast is needed because isdigit is
        // undefined for negative char values.
        if (!std::isdigit(static_cast<unsigned char>(expr[i])) || number > 10000000) return std::nullopt;
        number = number * 10 + uint32_t(expr[i] - '0');
    }
    int line = p.LineOf(expr.substr(0, colon), number);
    if (line < 0) return std::nullopt;
    return p.lines[line].address;
}

// Accepts "count" and "_x1", rejects "1x", "a[2]" and the empty string. It looks at the spelling
// only; whether such a variable exists is the caller's test.
bool is_name(const std::string& s) {
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

Answer create(Ide& ide, const Request& r) {
    Breakpoint b;
    b.type = r.data.U32(0);
    // A count of 0 is stored as 1.
    b.count = r.data.U32(4) ? r.data.U32(4) : 1;
    b.access_size = r.data.U32(8);
    uint32_t expr_len = r.data.U32(12);
    uint32_t cmd_len = r.data.U32(16);
    // Both lengths come from the request, so they are checked before any text is cut out. The
    // command starts right behind the expression: with expr_len 4 it begins at byte 24. Its offset
    // is tested only once expr_len has been accepted.
    if (!r.data.Has(kBkparmHeader, expr_len) || !r.data.Has(kBkparmHeader + expr_len, cmd_len))
        return Answer::Fail(DR_STATUS_FAILED, "Breakpoint texts reach beyond the request");
    b.expression = std::string(r.data.Text(kBkparmHeader, expr_len));
    std::string command(r.data.Text(kBkparmHeader + expr_len, cmd_len));
    Debugger& d = ide.debugger;
    const Program& p = d.GetProgram();
    if (b.type < BRKTYPE_EXEC || b.type > BRKTYPE_READWRITE) {
        refuse(ide, DR_STATUS_BP_NOTSUPPORTED, "Breakpoint type " + std::to_string(b.type) + " is not supported");
    } else if (!command.empty()) {
        refuse(ide, DR_STATUS_BP_NOTSUPPORTED, "Breakpoint commands are not supported by the simulator");
    } else if (b.expression.empty() || b.expression.size() > kMaxExpression) {
        refuse(ide, DR_STATUS_BP_FAILED, "A breakpoint needs an expression of 1 to 511 characters");
    } else {
        TargetSymbols symbols(d.GetMachine(), d.Vtrs());
        // Three readings are tried in order: file and line, then a plain variable name for data
        // breakpoints, then a general expression. A failure of the first two is silent; only the
        // last one refuses.
        std::optional<uint64_t> address = line_address(p, b.expression);
        const Variable* var = p.FindVariable(b.expression);
        // A data breakpoint on a variable name watches the variable's own storage. Without this
        // branch the name would go to evaluate(), whose integer result is used as the address. An
        // access size of 0 becomes the size of the whole variable.
        if (!address && b.type != BRKTYPE_EXEC && var && is_name(b.expression)) {
            address = var->address;
            if (b.access_size == 0) b.access_size = var->Size();
        }
        if (!address) {
            Evaluation e = evaluate(b.expression, symbols);
            if (!e.ok) {
                refuse(ide, DR_STATUS_BP_BADADDRESS, "Cannot evaluate '" + b.expression + "': " + e.error);
                return Answer::Ok();
            }
            address = uint64_t(e.value.AsInt());
        }
        if (b.type == BRKTYPE_EXEC) {
            int line = p.LineAt(*address);
            if (line < 0) {
                refuse(ide, DR_STATUS_BP_BADADDRESS, "No code at '" + b.expression + "'");
                return Answer::Ok();
            }
            // The address moves to the one recorded for its line, so that different expressions
            // landing on one source line meet in the same breakpoint.
            address = p.lines[line].address;
        } else if (!d.GetMemory().RegionOf(*address)) {
            refuse(ide, DR_STATUS_BP_BADADDRESS, "No memory at '" + b.expression + "'");
            return Answer::Ok();
        }
        b.address = *address;
        const auto& all = d.GetBreakpoints().All();
        // Type and address together identify a breakpoint. A repeat needs no further comparator,
        // so it passes even when they are all taken: with 6 comparators and 6 breakpoints, a new
        // one is refused and a known one goes through.
        bool known = std::any_of(all.begin(), all.end(),
                                 [&](const Breakpoint& o) { return o.type == b.type && o.address == b.address; });
        auto comparators = ide.chaos.BreakpointComparators();
        if (!known && comparators && all.size() >= *comparators) {
            refuse(ide, DR_STATUS_BP_FAILED,
                   "No breakpoint comparator left: the target has " + std::to_string(*comparators));
            return Answer::Ok();
        }
        bool redefined = false;
        // The completion is built from the entry that Define returns, not from the local b.
        const Breakpoint& made = d.GetBreakpoints().Define(b, redefined);
        complete(ide, redefined ? DR_STATUS_BP_REDEFINED : DR_STATUS_BP_CREATED, made);
    }
    return Answer::Ok();
}

Answer change(Ide& ide, const Request& r) {
    uint32_t kind = r.data.U32(0);
    uint32_t tick = r.data.U32(4);
    Breakpoints& all = ide.debugger.GetBreakpoints();
    Breakpoint* b = all.Find(tick);
    // The kind is judged before the null test on b, so an unknown kind is reported even if the
    // tick mark is unknown too.
    if (kind < CHG_KILLBP || kind > CHG_DISABLEBP)
        return Answer::Fail(DR_STATUS_FAILED, "Unknown change kind " + std::to_string(kind));
    if (!b) return Answer::Fail(DR_STATUS_BP_NOTFOUND, "No breakpoint with tick mark " + std::to_string(tick));
    if (kind == CHG_KILLBP) {
        // b points at the stored entry, so the copy has to be made before Remove for the
        // completion to describe what was deleted.
        Breakpoint gone = *b;
        all.Remove(tick);
        complete(ide, DR_STATUS_BP_DELETED, gone);
    } else {
        b->enabled = kind == CHG_ENABLEBP;
        complete(ide, b->enabled ? DR_STATUS_BP_ENABLED : DR_STATUS_BP_DISABLED, *b);
    }
    return Answer::Ok();
}

Answer enumerate(Ide& ide, const Request&) {
    // START and END go out for an empty set as well, so a host can wait for END in every case.
    ide.out.Send(item_msg(DBG_BP_ENUM_START, DR_STATUS_SUCCESS, {}));
    for (const auto& b : ide.debugger.GetBreakpoints().All()) {
        ide.chaos.MaybeNotify(ide.out, false);
        ide.out.Send(item_msg(DBG_BP_ENUMERATED, DR_STATUS_SUCCESS, bkrsp_of(b)));
    }
    ide.out.Send(item_msg(DBG_BP_ENUM_END, DR_STATUS_SUCCESS, {}));
    return Answer::Ok();
}

constexpr std::array kCommands{
    CommandEntry{DBG_CREATE_BP, kBkparmHeader, kDebugging, create},
    CommandEntry{DBG_CHANGE_BP, 8, kDebugging, change},
    CommandEntry{DBG_ENUMERATE_BP, 0, kDebugging, enumerate},
};

}  // namespace

std::span<const CommandEntry> breakpoint_commands() { return kCommands; }

}  // namespace rako::sim
