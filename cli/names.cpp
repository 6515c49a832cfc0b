#include "names.h"

#include <cstdio>
#include <iterator>

#include "RAKO.h"

namespace rako::cli {

namespace {

struct Named {
    uint32_t value;
    const char* name;
};

// The names come from the header's own lists.
#define RAKO_CLI_MESSAGE_NAME_(name, value, notification) {value, #name},
constexpr Named kMessageCodes[] = {RAKO_MESSAGE_MAP(RAKO_CLI_MESSAGE_NAME_)};
#undef RAKO_CLI_MESSAGE_NAME_

#define RAKO_CLI_REMOTE_NAME_(name, value) {value, "DR_STATUS_" #name},
constexpr Named kRemoteStatuses[] = {RAKO_REMOTE_STATUS_MAP(RAKO_CLI_REMOTE_NAME_)};
#undef RAKO_CLI_REMOTE_NAME_

// Bit i of a stop reason is named by entry i: its name in the header, and
// what it means to people.
struct StopReasonBit {
    const char* name;
    const char* cause;
};
constexpr StopReasonBit kStopReasonBits[] = {
    {"EXEC", "breakpoint"},          {"READ", "watchpoint"},         {"HIT_WRITE", "watchpoint"},
    {"HIT_COND", "condition"},       {"HIT_ESC", "halted"},          {"HIT_VIOLA", "access violation"},
    {"TIME_OVER", "time limit"},     {"UNDEFINS", "undefined instruction"}, {"PABT", "prefetch abort"},
    {"DABT", "data abort"},          {"NONALIGN", "unaligned access"}};

constexpr const char* kValueTypes[] = {"void",   "bit",    "char",   "uchar", "int",   "uint",   "short",
                                       "ushort", "long",   "ulong",  "float", "double", "ptr",    "union",
                                       "struct", "func",   "string", "enum",  "field", "int64",  "uint64"};

const char* find(const Named* begin, const Named* end, uint32_t value) {
    for (const Named* n = begin; n != end; ++n)
        if (n->value == value) return n->name;
    return nullptr;
}

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", unsigned(v));
    return buf;
}

}  // namespace

std::string library_status_name(int32_t status) {
    switch (status) {
#define RAKO_STATUS_CASE(name, value, text) \
    case value:                             \
        return "RAKO_STATUS_" #name;
        RAKO_STATUS_MAP(RAKO_STATUS_CASE)
#undef RAKO_STATUS_CASE
    }
    return "RAKO_STATUS_? (" + std::to_string(status) + ")";
}

std::string message_code_name(uint32_t code) {
    const char* n = find(std::begin(kMessageCodes), std::end(kMessageCodes), code);
    return n ? n : hex(code);
}

std::string remote_status_name(uint32_t status) {
    const char* n = find(std::begin(kRemoteStatuses), std::end(kRemoteStatuses), status);
    return n ? n : "DR_STATUS_? (" + std::to_string(status) + ")";
}

std::string stop_reason_name(uint32_t reason) {
    if (reason == 0) return "UNDEFINED";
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
    return type < std::size(kValueTypes) ? kValueTypes[type] : "type " + std::to_string(type);
}

}  // namespace rako::cli
