/*
 * Turns the debugger's raw answers into text and JSON fields. A TVAL from evaluate or
 * read_virtual_registers can be rendered by show_value or reduced to a number by as_integer. An
 * address goes through place_at into a SourcePlace, which describe writes as one phrase and
 * add_place as separate fields. evaluate reports failures through the Session, while place_at and
 * read_virtual_registers need only a connection handle and leave a failure for the caller to see
 * in an empty place or a status.
 */
#include "target_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "names.h"
#include "session.h"

namespace rako::cli {

std::string hex_address(uint64_t address) {
    char buf[24];
    // 0x140 gives 0x00000140, while 0x100000000 takes the wide form, 0x0000000100000000.
    if (address > 0xFFFFFFFFull)
        std::snprintf(buf, sizeof buf, "0x%016llX", static_cast<unsigned long long>(address));
    else
        std::snprintf(buf, sizeof buf, "0x%08X", unsigned(address));
    return buf;
}

namespace {

// The shortest text that reads back as the same value.
template <typename Number>
std::string shortest(Number value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    char buf[64];
    // to_chars writes no terminating null, so the returned end pointer is what bounds the string.
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return std::string(buf, end);
}

}  // namespace

ShownValue show_value(const TVAL& v) {
    // Copied out first: TVAL is packed, and its members may not be bound
    // to references where they lie.
    const uint32_t type = v.vType;
    const uint32_t u32 = v.value.u32;
    const int32_t i32 = v.value.i32;
    const float f = v.value.f;
    const double d = v.value.d;
    const int64_t i64 = v.value.i64;
    const uint64_t u64 = v.value.u64;
    switch (type) {
        case VTT_float: {
            // The float's own shortest digits ("1.65"), in JSON as the double
            // they spell, not as the float widened (1.649999976158142).
            const std::string digits = shortest(f);
            return {digits, std::strtod(digits.c_str(), nullptr)};
        }
        case VTT_double:
            return {shortest(d), d};
        case VTT_int64:
            return {std::to_string(i64), i64};
        case VTT_uint64:
            return {std::to_string(u64), u64};
        case VTT_char:
        case VTT_short:
        case VTT_int:
        case VTT_long:
        case VTT_enum:
            // Signed reading: the bits 0xFFFFFFFF show as -1 here, but as 4294967295 in the
            // default case.
            return {std::to_string(i32), int64_t(i32)};
        case VTT_ptr:
        case VTT_func:
            // In JSON too an address is a hex string, not a number.
            return {hex_address(u32), hex_address(u32)};
        default:
            return {std::to_string(u32), uint64_t(u32)};
    }
}

// Floating values lose their fraction (2.9 gives 2). Types of 32 bits are zero-extended, so an int
// of -1 comes back as 0xFFFFFFFF.
uint64_t as_integer(const TVAL& v) {
    const uint64_t u64 = v.value.u64;
    const float f = v.value.f;
    const double d = v.value.d;
    switch (v.vType) {
        case VTT_int64:
        case VTT_uint64:
            return u64;
        case VTT_float:
            return uint64_t(f);
        case VTT_double:
            return uint64_t(d);
        default:
            return v.value.u32;
    }
}

TVAL evaluate(Session& s, const std::string& expression) {
    VSET v;
    std::memset(&v, 0, sizeof v);
    // The >= keeps one byte for the terminating null. The copy below relies on Fail not returning.
    if (expression.size() >= sizeof v.str.szStr)
        s.Fail("the expression is longer than " + std::to_string(sizeof v.str.szStr - 1) + " characters");
    v.str.nLen = int32_t(expression.size());
    std::memcpy(v.str.szStr, expression.c_str(), expression.size() + 1);
    // The same VSET carries the expression in and the value out.
    s.Check(RAKO_DBG_CALC_EXPRESSION(s.Handle(), &v, uint32_t(sizeof v)), "evaluating '" + expression + "'");
    return v.val;
}

SourcePlace place_of(Session& s, uint64_t address) { return place_at(s.Handle(), address); }

SourcePlace place_at(int32_t handle, uint64_t address) {
    SourcePlace place;
    place.address = address;
    ADRMTFL req;
    std::memset(&req, 0, sizeof req);
    req.nFlags = 1;  // with file and function names
    req.nAdr = address;
    std::vector<unsigned char> answer(sizeof(AFLMAP) + 2048, 0);
    // In: the room in the buffer. Out: the length of the answer, limited again below so that no
    // read passes the buffer's end.
    uint32_t len = uint32_t(answer.size());
    AFLMAP* map = reinterpret_cast<AFLMAP*>(answer.data());
    if (RAKO_DBG_ADR_TOFILELINE(handle, &req, map, &len) != RAKO_STATUS_SUCCESS) return place;
    const size_t text_offset = offsetof(AFLMAP, szText);
    const size_t have = std::min<size_t>(len, answer.size());
    // Offsets count from szText, and 0 means no name. A name without a terminating null ends where
    // the answer does.
    auto text = [&](uint32_t offset) -> std::string {
        if (offset == 0 || text_offset + offset >= have) return {};
        const char* p = reinterpret_cast<const char*>(answer.data() + text_offset + offset);
        return std::string(p, strnlen(p, have - text_offset - offset));
    };
    // An answer too short for the fixed fields leaves only the address set.
    if (have < text_offset) return place;
    place.line = map->nLine;
    place.file = text(map->iFile);
    place.function = text(map->iFunc);
    return place;
}

const std::vector<std::string>& core_register_names() {
    static const std::vector<std::string> kNames = {"R0", "R1",  "R2",  "R3",  "R4", "R5", "R6", "R7",  "R8",
                                                    "R9", "R10", "R11", "R12", "SP", "LR", "PC", "xPSR"};
    return kNames;
}

// On failure out keeps its old content; on success it is replaced.
int32_t read_virtual_registers(int32_t handle, std::vector<VirtualRegister>& out) {
    constexpr int32_t kUnits = 512;
    iVTRENUM req;
    std::memset(&req, 0, sizeof req);
    req.nFlags = 1;  // with values
    std::vector<unsigned char> units(size_t(kUnits) * RAKO_AVTR_UNIT, 0);
    std::vector<int32_t> index(kUnits, 0);
    // In: the slots available. Out: the items the IDE returned, which the loop still holds to
    // kUnits.
    int32_t count = kUnits;
    const int32_t r = RAKO_DBG_ENUM_VTR(handle, &req, reinterpret_cast<AVTR*>(units.data()), index.data(), &count);
    if (r != RAKO_STATUS_SUCCESS) return r;
    out.clear();
    for (int32_t i = 0; i < count && i < kUnits; ++i) {
        if (index[i] < 0 || index[i] >= kUnits) continue;
        // An item runs to the next one's unit, or to the end of the buffer.
        const size_t start = size_t(index[i]) * RAKO_AVTR_UNIT;
        // With index 2 followed by 5, the item spans the bytes of units 2 to 4. A next index that
        // does not increase or lies outside the buffer is not used as a limit.
        const size_t end = (i + 1 < count && index[i + 1] > index[i] && index[i + 1] < kUnits)
                               ? size_t(index[i + 1]) * RAKO_AVTR_UNIT
                               : units.size();
        const size_t name_at = start + offsetof(AVTR, szName);
        if (name_at >= end) continue;
        VirtualRegister reg;
        std::memcpy(&reg.value, units.data() + start + offsetof(AVTR, value), sizeof reg.value);
        const char* name = reinterpret_cast<const char*>(units.data() + name_at);
        reg.name.assign(name, strnlen(name, end - name_at));
        out.push_back(std::move(reg));
    }
    return r;
}

// Missing parts drop out: without a line it reads "src/led.c in led_toggle (0x00000140)", and with
// neither file nor function just the bare address.
std::string describe(const SourcePlace& p) {
    std::string where;
    if (!p.file.empty()) where = p.file + (p.line ? ":" + std::to_string(p.line) : "");
    if (!p.function.empty()) where += (where.empty() ? "" : " ") + std::string("in ") + p.function;
    return where.empty() ? hex_address(p.address) : where + " (" + hex_address(p.address) + ")";
}

// Unknown parts get no field at all, rather than an empty or zero one.
void add_place(Fields& f, const SourcePlace& p) {
    f.emplace_back("address", hex_address(p.address));
    if (!p.file.empty()) f.emplace_back("file", p.file);
    if (p.line) f.emplace_back("line", int64_t(p.line));
    if (!p.function.empty()) f.emplace_back("function", p.function);
}

}  // namespace rako::cli
