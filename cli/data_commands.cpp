// Data access: read, mem, regs, stack.
#include <cerrno>
#include <cstdint>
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
// This is 16777216 bytes, the cap check_mem puts on both a dump's LEN and the number of BYTE
// operands.
constexpr unsigned long long kMaxDump = 16ull << 20;
constexpr int kRowBytes = 16;
constexpr int32_t kStackSlots = 256;

// Base 0 lets the text choose its own base: 16, 0x10 and 020 all give 16. A leading minus is
// refused first because strtoull would wrap -1 to the largest value instead of failing. errno is
// cleared because strtoull sets it on overflow but does not reset it, and the test of *end turns
// away trailing text as in 12ab.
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
        s.Out().Result("value", expr + " = " + shown.text,
                       {{"expression", expr}, {"value", shown.json}, {"value_type", value_type_name(v.vType)}});
    }
}

// "mem write ADDR BYTE..." writes; "mem ADDR LEN" dumps.
bool writes_memory(const Invocation& inv) { return inv.operands.front() == "write"; }

// Needs only the operands, no session. For a write, operand 0 is the word itself and operand 1 the
// address, so the bytes start at index 2: "mem write 0x100 1 0xFF" has four operands and two
// bytes. The address is not checked, since it may be an expression that only the debugger can
// evaluate.
void check_mem(const Invocation& inv) {
    unsigned long long n = 0;
    if (writes_memory(inv)) {
        if (inv.operands.size() < 3) throw UsageError("mem write: expected ADDR BYTE...");
        if (inv.operands.size() - 2 > kMaxDump)
            throw UsageError("mem write: at most " + std::to_string(kMaxDump) + " bytes");
        for (size_t i = 2; i < inv.operands.size(); ++i)
            if (!parse_unsigned(inv.operands[i], n) || n > 0xFF)
                throw UsageError("mem write: a BYTE is a number from 0 to 255 (0xFF), not '" + inv.operands[i] + "'");
        return;
    }
    if (inv.operands.size() != 2) throw UsageError("mem: expected ADDR LEN, or write ADDR BYTE...");
    if (!parse_unsigned(inv.operands[1], n) || n == 0 || n > kMaxDump)
        throw UsageError("mem: LEN is a byte count from 1 to " + std::to_string(kMaxDump) + ", not '" +
                         inv.operands[1] + "'");
}

// A number, or an expression the debugger evaluates (&blinks).
uint64_t address_operand(Session& s, const std::string& operand) {
    unsigned long long address = 0;
    return parse_unsigned(operand, address) ? address : as_integer(evaluate(s, operand));
}

// A call can pass s.Check and still report a failed access in the AMEM record, so both memory
// loops call this after Check. The verb must be "read" or "written": it is printed and also
// selects the last words of the message.
void fail_on_access_error(Session& s, const AMEM& m, const char* verb) {
    if (m.nErr == 0) return;
    s.Fail("target memory at " + hex_address(m.nErrAddr) + " cannot be " + verb +
           ": the IDE answers with memory access error " + std::to_string(m.nErr) + " there (no " +
           (std::string(verb) == "read" ? "readable" : "writable") + " memory at that address)");
}

// Relies on check_mem having accepted the operands: the parse result is ignored here and the cast
// keeps only the low eight bits. The data goes out in pieces; if kMemChunk were 1000, 2500 bytes
// would go as 1000, 1000 and 500. An error in a later piece leaves the earlier ones written, and
// the result line appears only after the last.
void write_memory(Session& s, const Invocation& inv) {
    const uint64_t address = address_operand(s, inv.operands[1]);
    std::vector<unsigned char> bytes;
    for (size_t i = 2; i < inv.operands.size(); ++i) {
        unsigned long long b = 0;
        parse_unsigned(inv.operands[i], b);
        bytes.push_back(static_cast<unsigned char>(b));
    }
    std::vector<unsigned char> buf(24 + kMemChunk);
    for (size_t done = 0; done < bytes.size();) {
        const uint32_t n = uint32_t(std::min<size_t>(kMemChunk, bytes.size() - done));
        // The buffer is reused, so the record is zeroed in each round to keep the previous answer
        // out of fields that are not set below.
        std::memset(buf.data(), 0, 24);
        AMEM* m = reinterpret_cast<AMEM*>(buf.data());
        m->nAddr = address + done;
        m->nBytes = n;
        std::memcpy(buf.data() + 24, bytes.data() + done, n);
        s.Check(RAKO_DBG_MEM_WRITE(s.Handle(), m, uint32_t(24 + n)),
                "writing memory at " + hex_address(address + done));
        fail_on_access_error(s, *m, "written");
        done += n;
    }
    s.Out().Result("memory-write", "wrote " + std::to_string(bytes.size()) + " bytes at " + hex_address(address),
                   {{"address", hex_address(address)}, {"bytes", int64_t(bytes.size())}});
}

// Short rows are padded so that the text column lines up: 16 slots of three characters and one
// extra space before slot 8, 49 in all. With n = 20 the second row has 4 bytes and 12 blank slots.
// compact takes only the real bytes, so the JSON data of that row is 8 digits.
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
        s.Out().Result("memory", at + ": " + hex + " |" + ascii + "|", {{"address", at}, {"data", compact}});
    }
}

void run_mem(Session& s, const Invocation& inv) {
    prepare_debugging(s, inv);
    if (writes_memory(inv)) return write_memory(s, inv);
    const uint64_t address = address_operand(s, inv.operands[0]);
    unsigned long long length = 0;
    parse_unsigned(inv.operands[1], length);
    std::vector<unsigned char> buf(24 + kMemChunk);
    for (unsigned long long done = 0; done < length;) {
        const uint32_t n = uint32_t(std::min<unsigned long long>(kMemChunk, length - done));
        std::memset(buf.data(), 0, 24);
        AMEM* m = reinterpret_cast<AMEM*>(buf.data());
        m->nAddr = address + done;
        m->nBytes = n;
        s.Check(RAKO_DBG_MEM_READ(s.Handle(), m, uint32_t(24 + n)), "reading memory at " + hex_address(address + done));
        fail_on_access_error(s, *m, "read");
        // Printed before the next piece is read, so an error further on leaves the earlier rows in
        // the output. print_rows begins a new row on each call, so a piece whose length is not a
        // multiple of 16 ends in a padded row.
        print_rows(s, address + done, buf.data() + 24, n);
        done += n;
    }
}

void show_register(Session& s, const std::string& name, const TVAL& v, bool core) {
    ShownValue shown = show_value(v);
    // Core registers read best in hex, as debuggers show them, and in JSON
    // are written as addresses are.
    if (core) {
        shown.text = hex_address(as_integer(v));
        shown.json = shown.text;
    }
    s.Out().Result("register", name + " = " + shown.text,
                   {{"name", name},
                    {"value", shown.json},
                    {"value_type", value_type_name(v.vType)},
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
        int32_t r = RAKO_DBG_CALC_EXPRESSION(s.Handle(), &v, uint32_t(sizeof v));
        // These two statuses are taken to mean that the core has no register of this name, and the
        // loop moves on without a line for it. Any other failure falls through to Check. The error
        // record is read before another library call can replace it.
        if (r == RAKO_STATUS_COMMAND_ERROR) {
            uint32_t status = s.LastError().status;
            if (status == DR_STATUS_NOT_FOUND || status == DR_STATUS_PARSE_ERROR) continue;
        }
        s.Check(r, "reading register " + name);
        show_register(s, name, v.val, true);
    }
    std::vector<VirtualRegister> registers;
    s.Check(read_virtual_registers(s.Handle(), registers), "listing the virtual registers");
    for (const VirtualRegister& r : registers) show_register(s, r.name, r.value, false);
}

// Empty text needs its own test because strtod leaves end on the terminator, as it does after a
// complete number. The register's type is not known yet: 1.65 passes here and is refused by
// set_typed if the register holds an integer.
void check_reg(const Invocation& inv) {
    if (inv.operands[0] != "set") throw UsageError("reg: expected set NAME VALUE, not '" + inv.operands[0] + "'");
    char* end = nullptr;
    const std::string& value = inv.operands[2];
    std::strtod(value.c_str(), &end);
    if (value.empty() || *end != 0) throw UsageError("reg set: VALUE is a number, not '" + value + "'");
}

// The register's value of its own type from VALUE; throws when it does not
// fit that type (nothing is cut to fit).
void set_typed(Session& s, TVAL& val, const std::string& name, const std::string& text) {
    // val must already hold the register's type, which run_reg gets with its first VTR_GET. Only
    // the value is changed here, not vType.
    const uint32_t type = val.vType;
    if (type == VTT_float || type == VTT_double) {
        const double d = std::strtod(text.c_str(), nullptr);
        if (type == VTT_float)
            val.value.f = float(d);
        else
            val.value.d = d;
        return;
    }
    errno = 0;
    char* end = nullptr;
    const bool is_signed = type == VTT_char || type == VTT_short || type == VTT_int || type == VTT_long ||
                           type == VTT_enum || type == VTT_int64;
    const bool wide = type == VTT_int64 || type == VTT_uint64;
    if (is_signed) {
        const long long v = std::strtoll(text.c_str(), &end, 0);
        // The test of *end refuses 1.65 for an integer register instead of cutting it to 1. Types
        // other than VTT_int64 are stored through i32, so 3000000000 fails the range test.
        if (errno || *end || (!wide && (v < INT32_MIN || v > INT32_MAX)))
            s.Fail("register " + name + " holds a " + value_type_name(type) + ": '" + text + "' does not fit it");
        if (wide)
            val.value.i64 = v;
        else
            val.value.i32 = int32_t(v);
        return;
    }
    const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // The minus is looked for in the text because strtoull would turn -1 into a huge number
    // without an error. 0xFFFFFFFF still fits u32, while 0x100000000 needs VTT_uint64.
    if (errno || *end || text[0] == '-' || (!wide && v > UINT32_MAX))
        s.Fail("register " + name + " holds a " + value_type_name(type) + ": '" + text + "' does not fit it");
    if (wide)
        val.value.u64 = v;
    else
        val.value.u32 = uint32_t(v);
}

// One VSET serves the whole exchange: the first get supplies the type, the set sends the new
// value, and the last get makes the printed line show what the register now holds rather than what
// was typed.
void run_reg(Session& s, const Invocation& inv) {
    prepare_debugging(s, inv);
    const std::string& name = inv.operands[1];
    VSET v;
    std::memset(&v, 0, sizeof v);
    // The comparison is >= because the copy below takes name.size() + 1 bytes, terminator
    // included.
    if (name.size() >= sizeof v.str.szStr) s.Fail("the register name is too long");
    v.str.nLen = int32_t(name.size());
    std::memcpy(v.str.szStr, name.c_str(), name.size() + 1);
    const uint32_t len = uint32_t(17 + name.size());
    // Its type first: the value is written as the register holds it.
    s.Check(RAKO_DBG_VTR_GET(s.Handle(), &v, uint32_t(sizeof v)), "reading register " + name);
    set_typed(s, v.val, name, inv.operands[2]);
    s.Check(RAKO_DBG_VTR_SET(s.Handle(), &v, len), "writing register " + name);
    s.Check(RAKO_DBG_VTR_GET(s.Handle(), &v, uint32_t(sizeof v)), "reading register " + name);
    show_register(s, name, v.val, false);
}

void run_stack(Session& s, const Invocation& inv) {
    prepare_debugging(s, inv);
    iSTACKENUM req;
    std::memset(&req, 0, sizeof req);
    std::vector<STACKENUM> frames(kStackSlots);
    int32_t count = kStackSlots;
    s.Check(RAKO_DBG_ENUM_STACK(s.Handle(), &req, frames.data(), &count), "listing the call stack");
    // count goes in as the capacity of frames and comes back as the number listed. The second
    // bound keeps the index inside the vector even if the answer is larger.
    for (int32_t i = 0; i < count && i < kStackSlots; ++i) {
        SourcePlace place = place_of(s, frames[size_t(i)].nAdr);
        Fields f{{"level", int64_t(i)}};
        add_place(f, place);
        f.emplace_back("return_address", hex_address(frames[size_t(i)].nRetAdr));
        s.Out().Result("frame", "#" + std::to_string(i) + " " + describe(place), f);
    }
}

}  // namespace

// The two numbers in each entry bound its operands, with -1 for no upper limit. check_reg and
// run_reg index operands 0 to 2 without testing the size, so they depend on reg's 3 and 3;
// writes_memory depends in the same way on mem having at least one.
const std::vector<CommandDef>& data_commands() {
    static const std::vector<CommandDef> kTable = {
        {"read",
         "[PROJECT] EXPR...",
         "print the value of each expression (variables, registers, C operators)",
         ProjectOperand::Optional,
         1,
         -1,
         {},
         true,
         nullptr,
         run_read},
        {"mem",
         "[PROJECT] ADDR LEN | write ADDR BYTE...",
         "hex dump of LEN bytes of target memory from ADDR (a number or an expression), or write the BYTEs there",
         ProjectOperand::Optional,
         2,
         -1,
         {},
         true,
         check_mem,
         run_mem},
        {"reg",
         "[PROJECT] set NAME VALUE",
         "write a virtual register, VALUE in its type (12000000, 0x10, 1.65)",
         ProjectOperand::Optional,
         3,
         3,
         {},
         true,
         check_reg,
         run_reg},
        {"regs",
         "[PROJECT]",
         "print the core and the virtual registers",
         ProjectOperand::Optional,
         0,
         0,
         {},
         true,
         nullptr,
         run_regs},
        {"stack",
         "[PROJECT]",
         "print the call stack, innermost frame first",
         ProjectOperand::Optional,
         0,
         0,
         {},
         true,
         nullptr,
         run_stack},
    };
    return kTable;
}

}  // namespace rako::cli
