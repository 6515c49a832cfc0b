/*
 * Turns numeric codes into display texts through tables built at compile time, so a call finds an
 * index and returns a pointer into static storage. Message codes go through a binary search,
 * statuses and record enumerations index their tables directly, and stop reasons are first reduced
 * to a bit number. Each table of texts ends with the entry for unnamed values. Static assertions
 * tie the tables to the constants in RAKO.h, so a change that breaks the numbering or a column
 * width stops the build.
 */
#include "protocol/names.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>

#include "RAKO.h"

namespace rako::names {
namespace {

struct CodeName {
    uint32_t code;
    const char* name;
};

// Sorted by code, so that a lookup is a binary search.
#define RAKO_MESSAGE_NAME_(name, value, notification) {name, #name},
constexpr CodeName kMessageCodes[] = {
    RAKO_MESSAGE_MAP(RAKO_MESSAGE_NAME_)
#undef RAKO_MESSAGE_NAME_
    // Last, past every real code: the name of everything unassigned.
    {UINT32_MAX, "UNKNOWN_COMMAND ???"},
};
constexpr size_t kMessageCount = std::size(kMessageCodes);
constexpr size_t kUnknownMessage = kMessageCount - 1;

// std::lower_bound needs this order. Equal neighbours would pass, and the search would then return
// the first of them.
static_assert(std::is_sorted(std::begin(kMessageCodes), std::end(kMessageCodes),
                             [](const CodeName& a, const CodeName& b) { return a.code < b.code; }));

// Indexed by value; the last entry names every larger value.
#define RAKO_STATUS_NAME_(name, value, text)  "RAKO_STATUS_" #name,
#define RAKO_STATUS_TEXT_(name, value, text)  text,
#define RAKO_STATUS_VALUE_(name, value, text) value,
constexpr auto kLibraryStatus = std::to_array<const char*>({RAKO_STATUS_MAP(RAKO_STATUS_NAME_) "RAKO_STATUS_???"});
constexpr auto kLibraryStatusText = std::to_array<const char*>({RAKO_STATUS_MAP(RAKO_STATUS_TEXT_) "unknown status"});
constexpr auto kLibraryStatusValues = std::to_array<int32_t>({RAKO_STATUS_MAP(RAKO_STATUS_VALUE_)});
#undef RAKO_STATUS_NAME_
#undef RAKO_STATUS_TEXT_
#undef RAKO_STATUS_VALUE_

constexpr bool numbered_from_zero(const auto& values) {
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] != int32_t(i)) return false;
    return true;
}
// Catches a gap or a reordering: values 0, 1, 3 fail at index 2, from where on the names would no
// longer match their values.
static_assert(numbered_from_zero(kLibraryStatusValues), "the status tables are indexed by value");

// Indexed by value; the last entry names every larger value.
#define RAKO_REMOTE_STATUS_NAME_(name, value)  value == 0 ? "OK" : "DR_STATUS_" #name,
#define RAKO_REMOTE_STATUS_VALUE_(name, value) value,
constexpr auto kRemoteStatus =
    std::to_array<const char*>({RAKO_REMOTE_STATUS_MAP(RAKO_REMOTE_STATUS_NAME_) "DR_STATUS_???"});
constexpr auto kRemoteStatusValues = std::to_array<int32_t>({RAKO_REMOTE_STATUS_MAP(RAKO_REMOTE_STATUS_VALUE_)});
#undef RAKO_REMOTE_STATUS_NAME_
#undef RAKO_REMOTE_STATUS_VALUE_
static_assert(numbered_from_zero(kRemoteStatusValues), "the status tables are indexed by value");
static_assert(kRemoteStatus.size() == DR_STATUS_BUFFER_TOO_SMALL + 2);

constexpr auto kBreakpointType =
    std::to_array<const char*>({"<unknown>", "Exec", "Read", "Write", "ReadWrite", "Complex", "???"});
constexpr auto kChange = std::to_array<const char*>({"", "KILL", "ENABLE", "DISABLE", "???"});
constexpr auto kOption = std::to_array<const char*>({
    "",
    "OPT_LMISC",
    "OPT_CMISC",
    "OPT_AMISC",
    "OPT_CINCL",
    "OPT_AINCL",
    "OPT_CDEF",
    "OPT_ADEF",
    "OPT_CUNDEF",
    "/OPT_AUNDEF/",
    "OPT_COPTIMIZE",
    "OPT_CODEGEN",
    "OPT_MEMRANGES",
    "OPT_ASNMEMRANGES",
    "???",
});
constexpr auto kValueType = std::to_array<const char*>({
    "VTT_void",   "VTT_bit",   "VTT_char",  "VTT_uchar",  "VTT_int",    "VTT_uint",  "VTT_short",  "VTT_ushort",
    "VTT_long",   "VTT_ulong", "VTT_float", "VTT_double", "VTT_ptr",    "VTT_union", "VTT_struct", "VTT_func",
    "VTT_string", "VTT_enum",  "VTT_field", "VTT_int64",  "VTT_uint64", "VTT_???",
});
// Index 0 is no bit set, index n + 1 is lowest set bit n.
constexpr auto kStopReason = std::to_array<const char*>({
    "UNDEFINED",
    "EXEC",
    "READ",
    "HIT_WRITE",
    "HIT_COND",
    "HIT_ESC",
    "HIT_VIOLA",
    "TIME_OVER",
    "UNDEFINS",
    "PABT",
    "DABT",
    "NONALIGN",
    "STOPREASON_???",
});
// The size is the highest value plus 2, counting entry 0 and the closing one. The seven breakpoint
// texts therefore require BRKTYPE_COMPLEX to be 5. A text left out or added fails here, but two
// swapped texts do not.
static_assert(kBreakpointType.size() == BRKTYPE_COMPLEX + 2);
static_assert(kChange.size() == CHG_DISABLEBP + 2);
static_assert(kOption.size() == OPT_ASNMEMRANGES + 2);
static_assert(kValueType.size() == VTT_uint64 + 2);
// Twelve texts precede the closing one, for no bit and for bits 0 to 10, so the bit width of
// STOPREASON_NONALIGN must be 11.
static_assert(kStopReason.size() == size_t(std::bit_width(unsigned(STOPREASON_NONALIGN))) + 2);

// Entry `value` of a table whose last entry names every value past the others.
template <typename Table>
const auto& lookup(const Table& table, uint64_t value) {
    // Returned by reference, since callers hand out a pointer to the entry's own characters, and a
    // copy would be gone once they return. The table must not be empty, or size() - 1 wraps.
    return table[value < table.size() - 1 ? value : table.size() - 1];
}

constexpr size_t length(const char* s) {
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

template <size_t N>
constexpr bool fits(const std::array<const char*, N>& names, size_t width) {
    return std::all_of(names.begin(), names.end(), [width](const char* s) { return length(s) <= width; });
}

template <size_t Size>
struct FixedText {
    char text[Size] = {};
};

// prefix + each name, padded with spaces to `width` characters and terminated.
template <size_t Size, size_t N>
constexpr auto composed(const std::array<const char*, N>& names, const char* prefix, size_t width) {
    // Zero-filled, so the byte after the last one written is the terminator. Size must exceed both
    // width and the longest prefix plus name.
    std::array<FixedText<Size>, N> out{};
    for (size_t i = 0; i < N; ++i) {
        size_t n = 0;
        for (const char* p : {prefix, names[i]})
            for (size_t k = 0; p[k]; ++k) out[i].text[n++] = p[k];
        while (n < width) out[i].text[n++] = ' ';
    }
    return out;
}

template <size_t Width, size_t N>
constexpr auto padded(const std::array<const char*, N>& names) {
    return composed<Width + 1>(names, "", Width);
}

constexpr auto message_names() {
    std::array<const char*, kMessageCount> out{};
    for (size_t i = 0; i < kMessageCount; ++i) out[i] = kMessageCodes[i].name;
    return out;
}
constexpr auto kMessageNames = message_names();

// A name of 22 characters would exactly fill the 22-byte padded entry and leave no terminator,
// with no out-of-range write to stop the build. This check against the width of 21 does stop it.
static_assert(fits(kMessageNames, kMessageNameWidth));
static_assert(fits(kLibraryStatus, kLibraryStatusWidth));
static_assert(fits(kRemoteStatus, kRemoteStatusWidth));

constexpr char kTracePrefix[] = "CDr3Client::";

constexpr auto kPaddedMessages = padded<kMessageNameWidth>(kMessageNames);
// sizeof counts the prefix's terminator, so the size is 13 + 21 = 34: 12 prefix characters, up to
// 21 of the name and the NUL. A width of 0 turns padding off.
constexpr auto kTraceNames = composed<sizeof(kTracePrefix) + kMessageNameWidth>(kMessageNames, kTracePrefix, 0);
constexpr auto kPaddedLibraryStatus = padded<kLibraryStatusWidth>(kLibraryStatus);
constexpr auto kPaddedRemoteStatus = padded<kRemoteStatusWidth>(kRemoteStatus);

size_t message_index(uint32_t code) {
    // The closing entry's UINT32_MAX is not below any code, so the search cannot run off the end
    // and the result can be read without a check. An unassigned code lands on the next higher
    // entry, and the comparison below turns that into the unknown one.
    const auto* it = std::lower_bound(std::begin(kMessageCodes), std::end(kMessageCodes), code,
                                      [](const CodeName& e, uint32_t c) { return e.code < c; });
    return it->code == code ? size_t(it - std::begin(kMessageCodes)) : kUnknownMessage;
}

// Library statuses are signed; negative values are as unnamed as large ones.
uint64_t library_index(int32_t status) { return status < 0 ? UINT64_MAX : uint64_t(status); }

}  // namespace

const char* message_name_padded(uint32_t code) { return kPaddedMessages[message_index(code)].text; }
const char* message_name(uint32_t code) { return kMessageNames[message_index(code)]; }
const char* trace_name(uint32_t code) { return kTraceNames[message_index(code)].text; }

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

const char* stop_reason_name(uint32_t reason) {
    constexpr uint32_t kHighestNamed = STOPREASON_NONALIGN;
    // Keeps the index inside the table: a lone bit 12 would otherwise give index 13, past the last
    // entry at 12.
    if (reason > kHighestNamed) return kStopReason.back();
    // For reason 6 the lowest set bit is 1, which gives index 2, "READ". Zero is handled apart
    // because countr_zero(0) is 32.
    return kStopReason[reason == 0 ? 0 : std::countr_zero(reason) + 1];
}

}  // namespace rako::names
