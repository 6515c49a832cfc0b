/*
 * Turns numeric codes into short texts, from the library's own name functions, its status macro or
 * the tables here. A code without a name still gives a usable string: most functions then show the
 * number itself, while a stop cause falls back to a general word.
 */
#include "names.h"

#include <cstdio>
#include <iterator>
#include <string_view>

#include "RAKO.h"

namespace rako::cli {

namespace {

// Bit i of a stop reason is named by entry i: its name in the header, and
// what it means to people.
struct StopReasonBit {
    // The position in the table is the bit number, so an entry inserted in the middle would rename
    // every later bit.
    const char* name;
    const char* cause;
};
constexpr StopReasonBit kStopReasonBits[] = {{"EXEC", "breakpoint"},          {"READ", "watchpoint"},
                                             {"HIT_WRITE", "watchpoint"},     {"HIT_COND", "condition"},
                                             {"HIT_ESC", "halted"},           {"HIT_VIOLA", "access violation"},
                                             {"TIME_OVER", "time limit"},     {"UNDEFINS", "undefined instruction"},
                                             {"PABT", "prefetch abort"},      {"DABT", "data abort"},
                                             {"NONALIGN", "unaligned access"}};

// Indexed by the type number: 5 gives "uint", 20 the last entry.
constexpr const char* kValueTypes[] = {"void",   "bit",  "char",   "uchar", "int",    "uint",  "short",
                                       "ushort", "long", "ulong",  "float", "double", "ptr",   "union",
                                       "struct", "func", "string", "enum",  "field",  "int64", "uint64"};

// The library names a value it does not know with a name ending in "???";
// a person reading the message is better served by the number.
bool named(std::string_view name) { return !name.ends_with("???"); }

// Four digits are the minimum, not a limit: 0x12 gives "0x0012", 0x12345 keeps all five.
std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", unsigned(v));
    return buf;
}

}  // namespace

std::string library_status_name(int32_t status) {
    switch (status) {
#define RAKO_STATUS_CASE(name, value, text) \
  case value:                               \
    return "RAKO_STATUS_" #name;
        // The map expands to one case per status, so a status added to it gets its name here
        // without an edit.
        RAKO_STATUS_MAP(RAKO_STATUS_CASE)
#undef RAKO_STATUS_CASE
    }
    return "RAKO_STATUS_? (" + std::to_string(status) + ")";
}

std::string message_code_name(uint32_t code) {
    const char* n = RAKO_MessageName(code);
    return named(n) ? n : hex(code);
}

std::string remote_status_name(uint32_t status) {
    const char* n = RAKO_RemoteStatusName(status);
    return named(n) ? n : "DR_STATUS_? (" + std::to_string(status) + ")";
}

std::string stop_reason_name(uint32_t reason) {
    if (reason == 0) return "UNDEFINED";
    // The lowest set bit wins: 0x0A has bits 1 and 3 and gives "READ". With 0x800 only bit 11 is
    // set, past the table, so the loop finds nothing and the number is shown.
    for (size_t bit = 0; bit < std::size(kStopReasonBits); ++bit)
        if (reason & (1u << bit)) return kStopReasonBits[bit].name;
    return hex(reason);
}

std::string stop_cause(uint32_t reason) {
    if (reason == 0) return "stopped";
    for (size_t bit = 0; bit < std::size(kStopReasonBits); ++bit)
        if (reason & (1u << bit)) return kStopReasonBits[bit].cause;
    return "stopped";
}

std::string value_type_name(uint32_t type) {
    // The bound check comes before the lookup: type 21 is one past the end and gives "type 21".
    return type < std::size(kValueTypes) ? kValueTypes[type] : "type " + std::to_string(type);
}

}  // namespace rako::cli
