// Data access: read, mem, regs, stack.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "command_table.h"
#include "names.h"
#include "session_steps.h"
#include "target_values.h"

namespace rako::cli {

namespace {

// The most one read asks for: the answer (24 bytes of AMEM and the data)
// must fit one message behind its item prefix.
constexpr uint32_t kMemChunk = DRWIRE_MAX_DATA - DRWIRE_PREFIX_SIZE - 24;
constexpr unsigned long long kMaxDump = 16ull << 20;
constexpr int kRowBytes = 16;
constexpr int32_t kStackSlots = 256;

bool parse_unsigned(const std::string& s, unsigned long long& out) {
    if (s.empty() || s[0] == '-') return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtoull(s.c_str(), &end, 0);
    return errno == 0 && *end == 0;
}

void run_read(Session& s, const Invocation& inv) {
    prepare_debugging(s, inv);
    for (const std::string& expr : inv.operands) {
        TVAL v = evaluate(s, expr);
        ShownValue shown = show_value(v);
        s.out().result("value", expr + " = " + shown.text,
                       {{"expression", expr}, {"value", shown.json}, {"value_type", value_type_name(v.vType)}});
    }
}

void check_mem(const Invocation& inv) {
    unsigned long long n = 0;
    if (!parse_unsigned(inv.operands[1], n) || n == 0 || n > kMaxDump)
        throw UsageError("mem: LEN is a byte count from 1 to " + std::to_string(kMaxDump) + ", not '" +
                         inv.operands[1] + "'");
}

void print_rows(Session& s, uint64_t address, const unsigned char* bytes, size_t n) {
    static const char kHex[] = "0123456789abcdef";
    for (size_t row = 0; row < n; row += kRowBytes) {
        std::string hex, ascii, compact;
        for (size_t i = row; i < row + kRowBytes; ++i) {
            if (i == row + kRowBytes / 2) hex += ' ';
            if (i < n) {
                unsigned char b = bytes[i];
                hex += kHex[b >> 4];
                hex += kHex[b & 15];
                hex += ' ';
                compact += kHex[b >> 4];
                compact += kHex[b & 15];
                ascii += (b >= 0x20 && b < 0x7f) ? char(b) : '.';
            } else {
                hex += "   ";
            }
        }
        const std::string at = hex_address(address + row);
        s.out().result("memory", at + ": " + hex + " |" + ascii + "|", {{"address", at}, {"data", compact}});
    }
}

void run_mem(Session& s, const Invocation& inv) {
    prepare_debugging(s, inv);
    unsigned long long address = 0, length = 0;
    if (!parse_unsigned(inv.operands[0], address)) address = as_integer(evaluate(s, inv.operands[0]));
    parse_unsigned(inv.operands[1], length);
    std::vector<unsigned char> buf(24 + kMemChunk);
    for (unsigned long long done = 0; done < length;) {
        const uint32_t n = uint32_t(std::min<unsigned long long>(kMemChunk, length - done));
        std::memset(buf.data(), 0, 24);
        AMEM* m = reinterpret_cast<AMEM*>(buf.data());
        m->nAddr = address + done;
        m->nBytes = n;
        s.check(RAKO_DBG_MEM_READ(s.handle(), m, uint32_t(24 + n)), "reading memory at " + hex_address(address + done));
        if (m->nErr != 0) {
            s.fail("memory at " + hex_address(m->nErrAddr) + " cannot be read (error " + std::to_string(m->nErr) +
                   ")");
        }
        print_rows(s, address + done, buf.data() + 24, n);
        done += n;
    }
}

void show_register(Session& s, const std::string& name, const TVAL& v, bool core) {
    ShownValue shown = show_value(v);
    // Core registers read best in hex, as debuggers show them.
    if (core) shown.text = hex_address(as_integer(v));
    s.out().result("register", name + " = " + shown.text,
                   {{"name", name}, {"value", shown.json}, {"value_type", value_type_name(v.vType)},
                    {"kind", std::string(core ? "core" : "virtual")}});
}

void run_regs(Session& s, const Invocation& inv) {
    prepare_debugging(s, inv);
    // Core registers as the debugger's expressions name them; a core that
    // has other names shows only its virtual registers.
    for (const std::string& name : core_register_names()) {
        VSET v;
        std::memset(&v, 0, sizeof v);
        v.str.nLen = int32_t(name.size());
        std::memcpy(v.str.szStr, name.c_str(), name.size() + 1);
        int32_t r = RAKO_DBG_CALC_EXPRESSION(s.handle(), &v, uint32_t(sizeof v));
        if (r == RAKO_STATUS_COMMAND_ERROR) {
            uint32_t status = s.last_error().status;
            if (status == DR_STATUS_NOT_FOUND || status == DR_STATUS_PARSE_ERROR) continue;
        }
        s.check(r, "reading register " + name);
        show_register(s, name, v.val, true);
    }
    std::vector<VirtualRegister> registers;
    s.check(read_virtual_registers(s.handle(), registers), "listing the virtual registers");
    for (const VirtualRegister& r : registers) show_register(s, r.name, r.value, false);
}

void run_stack(Session& s, const Invocation& inv) {
    prepare_debugging(s, inv);
    iSTACKENUM req;
    std::memset(&req, 0, sizeof req);
    std::vector<STACKENUM> frames(kStackSlots);
    int32_t count = kStackSlots;
    s.check(RAKO_DBG_ENUM_STACK(s.handle(), &req, frames.data(), &count), "listing the call stack");
    for (int32_t i = 0; i < count && i < kStackSlots; ++i) {
        SourcePlace place = place_of(s, frames[size_t(i)].nAdr);
        Fields f{{"level", int64_t(i)}};
        add_place(f, place);
        f.emplace_back("return_address", hex_address(frames[size_t(i)].nRetAdr));
        s.out().result("frame", "#" + std::to_string(i) + " " + describe(place), f);
    }
}

}  // namespace

const std::vector<CommandSpec>& data_commands() {
    static const std::vector<CommandSpec> table = {
        {"read", "[PROJECT] EXPR...", "print the value of each expression (variables, registers, C operators)",
         ProjectOperand::Optional, 1, -1, {}, true, nullptr, run_read},
        {"mem", "[PROJECT] ADDR LEN", "hex dump of LEN bytes of target memory from ADDR (a number or an expression)",
         ProjectOperand::Optional, 2, 2, {}, true, check_mem, run_mem},
        {"regs", "[PROJECT]", "print the core and the virtual registers", ProjectOperand::Optional, 0, 0, {}, true,
         nullptr, run_regs},
        {"stack", "[PROJECT]", "print the call stack, innermost frame first", ProjectOperand::Optional, 0, 0, {}, true,
         nullptr, run_stack},
    };
    return table;
}

}  // namespace rako::cli
