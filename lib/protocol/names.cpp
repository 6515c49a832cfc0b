/*
 * Turns the numeric message codes, status values and enumerators of the protocol into constant
 * strings, in plain, space-padded or prefixed form. The tables are built and checked at compile
 * time, so a call does no more than work out an index and return a pointer into static storage,
 * which the caller must not free. Message codes are sparse and go through a binary search, stop
 * reasons are indexed by their lowest set bit, and the other values are used directly as an index.
 * Every table that is looked up ends in a fallback entry, so an unnamed value still yields a
 * string. The padded and prefixed tables are derived from the plain ones in the same order, so one
 * index fits them all.
 */
#include "protocol/names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>

#include "RAKO.h"

namespace rako::names {
namespace {

// One row of the message table; the search compares code alone, and name points to a string
// literal.
struct CodeName {
    uint32_t code;
    const char* name;
};

// Sorted by code, so that a lookup is a binary search.
constexpr CodeName kMessageCodes[] = {
    {NULL_CMD, "NULL_CMD"},
    {GEN_GET_VERSION, "GEN_GET_VERSION"},
    {GEN_UI_UNLOCK, "GEN_UI_UNLOCK"},
    {GEN_UI_LOCK, "GEN_UI_LOCK"},
    {GEN_HIDE, "GEN_HIDE"},
    {GEN_SHOW, "GEN_SHOW"},
    {GEN_RESTORE, "GEN_RESTORE"},
    {GEN_MINIMIZE, "GEN_MINIMIZE"},
    {GEN_MAXIMIZE, "GEN_MAXIMIZE"},
    {GEN_EXIT, "GEN_EXIT"},
    {GEN_GET_EXTVERSION, "GEN_GET_EXTVERSION"},
    {GEN_CPLX_COMPLETE, "GEN_CPLX_COMPLETE"},
    {PRJ_LOAD, "PRJ_LOAD"},
    {PRJ_CLOSE, "PRJ_CLOSE"},
    {PRJ_ADD_GROUP, "PRJ_ADD_GROUP"},
    {PRJ_DEL_GROUP, "PRJ_DEL_GROUP"},
    {PRJ_ADD_FILE, "PRJ_ADD_FILE"},
    {PRJ_DEL_FILE, "PRJ_DEL_FILE"},
    {PRJ_BUILD, "PRJ_BUILD"},
    {PRJ_REBUILD, "PRJ_REBUILD"},
    {PRJ_CLEAN, "PRJ_CLEAN"},
    {PRJ_BUILD_CANCEL, "PRJ_BUILD_CANCEL"},
    {PRJ_FLASH_DOWNLOAD, "PRJ_FLASH_DOWNLOAD"},
    {PRJ_GET_DEBUG_TARGET, "PRJ_GET_DEBUG_TARGET"},
    {PRJ_SET_DEBUG_TARGET, "PRJ_SET_DEBUG_TARGET"},
    {PRJ_GET_OPTITEM, "PRJ_GET_OPTITEM"},
    {PRJ_SET_OPTITEM, "PRJ_SET_OPTITEM"},
    {PRJ_ENUM_GROUPS, "PRJ_ENUM_GROUPS"},
    {PRJ_ENUM_FILES, "PRJ_ENUM_FILES"},
    {PRJ_CMD_PROGRESS, "PRJ_CMD_PROGRESS"},
    {PRJ_ACTIVE_FILES, "PRJ_ACTIVE_FILES"},
    {PRJ_FLASH_ERASE, "PRJ_FLASH_ERASE"},
    {DBG_ENTER, "DBG_ENTER"},
    {DBG_EXIT, "DBG_EXIT"},
    {DBG_START_EXECUTION, "DBG_START_EXECUTION"},
    {DBG_STOP_EXECUTION, "DBG_STOP_EXECUTION"},
    {DBG_STATUS, "DBG_STATUS"},
    {DBG_RESET, "DBG_RESET"},
    {DBG_STEP_HLL, "DBG_STEP_HLL"},
    {DBG_STEP_INTO, "DBG_STEP_INTO"},
    {DBG_STEP_INSTRUCTION, "DBG_STEP_INSTRUCTION"},
    {DBG_STEP_OUT, "DBG_STEP_OUT"},
    {DBG_CALC_EXPRESSION, "DBG_CALC_EXPRESSION"},
    {DBG_MEM_READ, "DBG_MEM_READ"},
    {DBG_MEM_WRITE, "DBG_MEM_WRITE"},
    {DBG_TIME_INFO, "DBG_TIME_INFO"},
    {DBG_SET_CALLBACK, "DBG_SET_CALLBACK"},
    {DBG_VTR_GET, "DBG_VTR_GET"},
    {DBG_VTR_SET, "DBG_VTR_SET"},
    {DBG_SERIAL_GET, "DBG_SERIAL_GET"},
    {DBG_SERIAL_PUT, "DBG_SERIAL_PUT"},
    {DBG_VERIFY_CODE, "DBG_VERIFY_CODE"},
    {DBG_CREATE_BP, "DBG_CREATE_BP"},
    {DBG_ENUMERATE_BP, "DBG_ENUMERATE_BP"},
    {DBG_CHANGE_BP, "DBG_CHANGE_BP"},
    {DBG_ENUM_SYMTP, "DBG_ENUM_SYMTP"},
    {DBG_ADR_TOFILELINE, "DBG_ADR_TOFILELINE"},
    {DBG_ENUM_STACK, "DBG_ENUM_STACK"},
    {DBG_ENUM_VTR, "DBG_ENUM_VTR"},
    {DBG_ADR_SHOWCODE, "DBG_ADR_SHOWCODE"},
    {DBG_WAKE, "DBG_WAKE"},
    {DBG_SLEEP, "DBG_SLEEP"},
    {DR_MSGBOX_MSG, "DR_MSGBOX_MSG"},
    {CMD_RESPONSE, "CMD_RESPONSE"},
    {ASYNC_MSG, "ASYNC_MSG"},
    {PRJ_BUILD_COMPLETE, "PRJ_BUILD_COMPLETE"},
    {PRJ_BUILD_OUTPUT, "PRJ_BUILD_OUTPUT"},
    {DBG_CALLBACK, "DBG_CALLBACK"},
    {DBG_BP_ENUM_START, "DBG_BP_ENUM_START"},
    {DBG_BP_ENUMERATED, "DBG_BP_ENUMERATED"},
    {DBG_BP_ENUM_END, "DBG_BP_ENUM_END"},
    {PRJ_ENUM_GROUPS_START, "PRJ_ENUM_GROUPS_START"},
    {PRJ_ENUM_GROUPS_ENU, "PRJ_ENUM_GROUPS_ENU"},
    {PRJ_ENUM_GROUPS_END, "PRJ_ENUM_GROUPS_END"},
    {PRJ_ENUM_FILES_START, "PRJ_ENUM_FILES_START"},
    {PRJ_ENUM_FILES_ENU, "PRJ_ENUM_FILES_ENU"},
    {PRJ_ENUM_FILES_END, "PRJ_ENUM_FILES_END"},
    {PRJ_PBAR_INIT, "PRJ_PBAR_INIT"},
    {PRJ_PBAR_STOP, "PRJ_PBAR_STOP"},
    {PRJ_PBAR_SET, "PRJ_PBAR_SET"},
    {PRJ_PBAR_TEXT, "PRJ_PBAR_TEXT"},
    {DBG_ENUM_SYMTP_START, "DBG_ENUM_SYMTP_START"},
    {DBG_ENUM_SYMTP_ENU, "DBG_ENUM_SYMTP_ENU"},
    {DBG_ENUM_SYMTP_END, "DBG_ENUM_SYMTP_END"},
    {DBG_ENUM_STACK_START, "DBG_ENUM_STACK_START"},
    {DBG_ENUM_STACK_ENU, "DBG_ENUM_STACK_ENU"},
    {DBG_ENUM_STACK_END, "DBG_ENUM_STACK_END"},
    {DBG_ENUM_VTR_START, "DBG_ENUM_VTR_START"},
    {DBG_ENUM_VTR_ENU, "DBG_ENUM_VTR_ENU"},
    {DBG_ENUM_VTR_END, "DBG_ENUM_VTR_END"},
    {VNT_MESSAGE, "VNT_MESSAGE"},
    {VNT_INCOMPATIBLE, "VNT_INCOMPATIBLE"},
    {0xFF00, "TST_1"},
    {0xFF01, "TST_2"},
    {0xFF02, "TST_3"},
    {0xFF03, "TST_4"},
    {0xFF04, "TST_5"},
    {0xFF05, "TST_6"},
    {0xFF06, "TST_7"},
    {0xFF07, "TST_8"},
    {0xFF08, "TST_9"},
    {0xFF09, "TST_10"},
    // Last, past every real code: the name of everything unassigned.
    {UINT32_MAX, "UNKNOWN_COMMAND ???"},
};
constexpr size_t kMessageCount = std::size(kMessageCodes);
// The fallback has to stay the last row: message_index returns this position for each code it
// cannot find.
constexpr size_t kUnknownMessage = kMessageCount - 1;

// A row out of order stops the build here; otherwise the binary search could miss codes that are
// in the table. Equal neighbours would pass, and the search would then return the first of them.
static_assert(std::is_sorted(std::begin(kMessageCodes), std::end(kMessageCodes),
                             [](const CodeName& a, const CodeName& b) { return a.code < b.code; }));

// Indexed by value; the last entry names every larger value.
#define RAKO_STATUS_NAME_(name, value, text) "RAKO_STATUS_" #name,
// Each of these macros ends in a comma, which separates the entries that the map expands to and
// lets a fallback string follow the last one.
#define RAKO_STATUS_TEXT_(name, value, text) text,
#define RAKO_STATUS_VALUE_(name, value, text) value,
constexpr auto kLibraryStatus = std::to_array<const char*>({RAKO_STATUS_MAP(RAKO_STATUS_NAME_) "RAKO_STATUS_???"});
constexpr auto kLibraryStatusText = std::to_array<const char*>({RAKO_STATUS_MAP(RAKO_STATUS_TEXT_) "unknown status"});
// Holds the values in map order without a fallback entry, so it is one shorter than the two string
// tables. It serves only the numbering check below.
constexpr auto kLibraryStatusValues = std::to_array<int32_t>({RAKO_STATUS_MAP(RAKO_STATUS_VALUE_)});
#undef RAKO_STATUS_NAME_
#undef RAKO_STATUS_TEXT_
#undef RAKO_STATUS_VALUE_

// True when each value equals its own position. With 0, 1, 3 it fails at position 2, where a gap
// would shift the names of all later statuses.
constexpr bool numbered_from_zero(const auto& values) {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] != int32_t(i)) return false;
    return true;
}
static_assert(numbered_from_zero(kLibraryStatusValues), "the status tables are indexed by value");

// The position of a string is the status value, so a new name belongs at the position of its
// value, before the fallback.
constexpr auto kRemoteStatus = std::to_array<const char*>({
    "OK",
    "DR_STATUS_FAILED",
    "DR_STATUS_NO_PROJECT",
    "DR_STATUS_WRITE_PROTECTED",
    "DR_STATUS_NO_TARGET",
    "DR_STATUS_NO_TOOLSET",
    "DR_STATUS_NOT_DEBUGGING",
    "DR_STATUS_ALREADY_PRESENT",
    "DR_STATUS_INVALID_NAME",
    "DR_STATUS_NOT_FOUND",
    "DR_STATUS_DEBUGGING",
    "DR_STATUS_TARGET_EXECUTING",
    "DR_STATUS_TARGET_STOPPED",
    "DR_STATUS_PARSE_ERROR",
    "DR_STATUS_OUT_OF_RANGE",
    "DR_STATUS_BP_CANCELLED",
    "DR_STATUS_BP_BADADDRESS",
    "DR_STATUS_BP_NOTSUPPORTED",
    "DR_STATUS_BP_FAILED",
    "DR_STATUS_BP_REDEFINED",
    "DR_STATUS_BP_DISABLED",
    "DR_STATUS_BP_ENABLED",
    "DR_STATUS_BP_CREATED",
    "DR_STATUS_BP_DELETED",
    "DR_STATUS_BP_NOTFOUND",
    "DR_STATUS_BUILD_OK_WARNING",
    "DR_STATUS_BUILD_FAILED",
    "DR_STATUS_BUILD_CANCELLED",
    "DR_STATUS_NOT_SUPPORTED",
    "DR_STATUS_TIMEOUT",
    "DR_STATUS_UNEXPECTED_MSG",
    "DR_STATUS_VERIFY_FAILED",
    "DR_STATUS_NO_ADRMAP",
    "DR_STATUS_INFO",
    "DR_STATUS_NO_MEM_ACCESS",
    "DR_STATUS_FLASH_DOWNLOAD",
    "DR_STATUS_BUILDING",
    "DR_STATUS_HARDWARE",
    "DR_STATUS_SIMULATOR",
    "DR_STATUS_BUFFER_TOO_SMALL",
    "DR_STATUS_???",
});
// The highest value plus 2 is the expected size: one extra for value 0 and one for the fallback.
// Here 39 + 2 gives 41 entries. This catches a missing or surplus name, but not two names that are
// swapped.
static_assert(kRemoteStatus.size() == DR_STATUS_BUFFER_TOO_SMALL + 2);

// As in the status tables, the position is the value and the last string covers everything beyond
// it.
constexpr auto kBreakpointType =
    std::to_array<const char*>({"<unknown>", "Exec", "Read", "Write", "ReadWrite", "Complex", "???"});
constexpr auto kChange = std::to_array<const char*>({"", "KILL", "ENABLE", "DISABLE", "???"});
constexpr auto kOption = std::to_array<const char*>({
    "",          "OPT_LMISC",     "OPT_CMISC",   "OPT_AMISC",     "OPT_CINCL",
    "OPT_AINCL", "OPT_CDEF",      "OPT_ADEF",    "OPT_CUNDEF",    "/OPT_AUNDEF/",
    "OPT_COPTIMIZE", "OPT_CODEGEN", "OPT_MEMRANGES", "OPT_ASNMEMRANGES", "???",
});
constexpr auto kValueType = std::to_array<const char*>({
    "VTT_void",   "VTT_bit",    "VTT_char",  "VTT_uchar", "VTT_int",    "VTT_uint",   "VTT_short",
    "VTT_ushort", "VTT_long",   "VTT_ulong", "VTT_float", "VTT_double", "VTT_ptr",    "VTT_union",
    "VTT_struct", "VTT_func",   "VTT_string", "VTT_enum", "VTT_field",  "VTT_int64",  "VTT_uint64",
    "VTT_???",
});
// Index 0 is no bit set, index n + 1 is lowest set bit n.
constexpr auto kStopReason = std::to_array<const char*>({
    "UNDEFINED", "EXEC", "READ", "HIT_WRITE", "HIT_COND", "HIT_ESC", "HIT_VIOLA",
    "TIME_OVER", "UNDEFINS", "PABT", "DABT", "NONALIGN", "STOPREASON_???",
});
static_assert(kBreakpointType.size() == BRKTYPE_COMPLEX + 2);
static_assert(kChange.size() == CHG_DISABLEBP + 2);
static_assert(kOption.size() == OPT_ASNMEMRANGES + 2);
static_assert(kValueType.size() == VTT_uint64 + 2);
// Entries stand for bits here, not values: the bit width counts bits 0 to the highest named one,
// and 2 adds the entry for no bit set and the fallback. Eleven bits thus need 13 entries.
static_assert(kStopReason.size() == size_t(std::bit_width(unsigned(STOPREASON_NONALIGN))) + 2);

// Entry `value` of a table whose last entry names every value past the others.
template <typename Table>
const auto& lookup(const Table& table, uint64_t value) {
    // The size is unsigned, so a table needs at least its fallback entry or the subtraction would
    // wrap. With the 5 entries of kChange, value 3 gives DISABLE, while 4 and everything above
    // give the last entry.
    return table[value < table.size() - 1 ? value : table.size() - 1];
}

// Stands in for strlen, which the standard does not make usable in constant expressions.
constexpr size_t length(const char* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

// Guards the fixed buffers filled by composed. A name just one character over the width would take
// the place of the terminator and still compile, so each padded table needs this check on its
// names.
template <size_t N>
constexpr bool fits(const std::array<const char*, N>& names, size_t width) {
    return std::all_of(names.begin(), names.end(), [width](const char* s) { return length(s) <= width; });
}

// Holds the characters themselves, so that a constexpr function can return finished strings by
// value; a pointer to a local buffer would dangle.
template <size_t Size>
struct FixedText {
    char text[Size] = {};
};

// prefix + each name, padded with spaces to `width` characters and terminated.
template <size_t Size, size_t N>
constexpr auto composed(const std::array<const char*, N>& names, const char* prefix, size_t width) {
    // The zero fill supplies the terminator, as the loops below write only characters and spaces.
    // Size must therefore be at least one more than the longest result.
    std::array<FixedText<Size>, N> out{};
    for (size_t i = 0; i < N; ++i) {
        // Runs on through prefix and name, so width covers both together. A width of 0 adds no
        // padding.
        size_t n = 0;
        for (const char* p : {prefix, names[i]})
            for (size_t k = 0; p[k]; ++k) out[i].text[n++] = p[k];
        while (n < width) out[i].text[n++] = ' ';
    }
    return out;
}

// The extra byte is for the terminator: with a width of 12, "OK" becomes two letters, ten spaces
// and a zero in a buffer of 13.
template <size_t Width, size_t N>
constexpr auto padded(const std::array<const char*, N>& names) {
    return composed<Width + 1>(names, "", Width);
}

// Copies the names out in row order, so that an index from message_index is valid for this table
// and for those derived from it.
constexpr auto message_names() {
    std::array<const char*, kMessageCount> out{};
    for (size_t i = 0; i < kMessageCount; ++i) out[i] = kMessageCodes[i].name;
    return out;
}
constexpr auto kMessageNames = message_names();

// These three checks cover the tables padded below; a longer name requires a larger width
// constant.
static_assert(fits(kMessageNames, kMessageNameWidth));
static_assert(fits(kLibraryStatus, kLibraryStatusWidth));
static_assert(fits(kRemoteStatus, kRemoteStatusWidth));

constexpr char kTracePrefix[] = "CDr3Client::";

constexpr auto kPaddedMessages = padded<kMessageNameWidth>(kMessageNames);
// sizeof counts the terminator of the prefix, so the buffer has room for the prefix, the longest
// permitted name and a final zero. Width 0 leaves these names unpadded.
constexpr auto kTraceNames = composed<sizeof(kTracePrefix) + kMessageNameWidth>(kMessageNames, kTracePrefix, 0);
constexpr auto kPaddedLibraryStatus = padded<kLibraryStatusWidth>(kLibraryStatus);
constexpr auto kPaddedRemoteStatus = padded<kRemoteStatusWidth>(kRemoteStatus);

// Finds the first row whose code is not less than the one sought, then tests it for equality,
// since a code in a gap lands on the next higher row.
size_t message_index(uint32_t code) {
    const auto* it = std::lower_bound(std::begin(kMessageCodes), std::end(kMessageCodes), code,
                                      [](const CodeName& e, uint32_t c) { return e.code < c; });
    // No test against the end is needed before this access: the last row holds UINT32_MAX, so the
    // search stops there at the latest.
    return it->code == code ? size_t(it - std::begin(kMessageCodes)) : kUnknownMessage;
}

// Library statuses are signed; negative values are as unnamed as large ones.
uint64_t library_index(int32_t status) { return status < 0 ? UINT64_MAX : uint64_t(status); }

}  // namespace

const char* message_name_padded(uint32_t code) { return kPaddedMessages[message_index(code)].text; }
const char* message_name(uint32_t code) { return kMessageNames[message_index(code)]; }
// Gives the name with its prefix, for example "CDr3Client::TST_1" for code 0xFF00.
const char* trace_name(uint32_t code) { return kTraceNames[message_index(code)].text; }

// A negative status is mapped to the largest index first, so it ends at the fallback entry like
// any value that is too large.
const char* library_status_name_padded(int32_t status) {
    return lookup(kPaddedLibraryStatus, library_index(status)).text;
}
const char* library_status_name(int32_t status) { return lookup(kLibraryStatus, library_index(status)); }
const char* library_status_text(int32_t status) { return lookup(kLibraryStatusText, library_index(status)); }

const char* remote_status_name_padded(uint32_t status) { return lookup(kPaddedRemoteStatus, status).text; }
const char* remote_status_name(uint32_t status) { return lookup(kRemoteStatus, status); }

const char* breakpoint_type_name(uint32_t type) { return lookup(kBreakpointType, type); }
const char* change_name(uint32_t change) { return lookup(kChange, change); }
const char* option_name(uint32_t option) { return lookup(kOption, option); }
const char* value_type_name(uint32_t type) { return lookup(kValueType, type); }

// Names a single reason even when several bits are set: for 6, bits 1 and 2, the lowest is bit 1,
// which leads to index 2, "READ".
const char* stop_reason_name(uint32_t reason) {
    constexpr uint32_t kHighestNamed = STOPREASON_NONALIGN;
    // This must come before the bit count, because a lone higher bit such as bit 20 would lead to
    // index 21, past the end of the table. A value above the limit gets the fallback even if
    // lower, named bits are set as well.
    if (reason > kHighestNamed) return kStopReason.back();
    // Zero is handled apart because countr_zero returns 32 for it, which would also point outside
    // the table.
    return kStopReason[reason == 0 ? 0 : std::countr_zero(reason) + 1];
}

}  // namespace rako::names
