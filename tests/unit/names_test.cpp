/*
 * Checks the lookups that turn numeric codes into text: message codes, library and remote status,
 * value types, breakpoint types, changes, options and stop reasons. A padded lookup must give the
 * plain name filled with spaces to a fixed width, and a code without a name must give a
 * placeholder instead of failing. One test sweeps ranges of codes for the width alone, while the
 * others compare exact strings, mostly at the edges where known codes end. The tests share no
 * state, so they can run in any order.
 */
#include "protocol/names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RAKO.h"

namespace rako::names {
namespace {

TEST(Names, PaddedNamesHaveTheirWidthForEveryValue) {
    // Runs through all 16-bit codes and one beyond, so both named and unknown codes are measured.
    // ASSERT ends the whole test at the first wrong width, which keeps one bad entry from printing
    // thousands of failures.
    for (uint32_t code = 0; code <= 0x10000; ++code)
        ASSERT_EQ(std::strlen(message_name_padded(code)), kMessageNameWidth) << code;
    // Starts below zero because a library status is signed; 10 is already unknown, so the range
    // passes both ends.
    for (int32_t status = -2; status <= 12; ++status)
        ASSERT_EQ(std::strlen(library_status_name_padded(status)), kLibraryStatusWidth) << status;
    for (uint32_t status = 0; status <= 45; ++status)
        ASSERT_EQ(std::strlen(remote_status_name_padded(status)), kRemoteStatusWidth) << status;
}

TEST(Names, PaddedNameIsTheNameFollowedBySpaces) {
    // 11 characters and 10 spaces make the width of 21, which PRJ_ENUM_GROUPS_START fills exactly
    // and so gets no space.
    EXPECT_STREQ(message_name_padded(GEN_UI_LOCK), "GEN_UI_LOCK          ");
    EXPECT_STREQ(message_name_padded(PRJ_ENUM_GROUPS_START), "PRJ_ENUM_GROUPS_START");
    EXPECT_STREQ(library_status_name_padded(RAKO_STATUS_SUCCESS), "RAKO_STATUS_SUCCESS         ");
    EXPECT_STREQ(library_status_name_padded(RAKO_STATUS_BUFFER_TOO_SMALL), "RAKO_STATUS_BUFFER_TOO_SMALL");
    EXPECT_STREQ(remote_status_name_padded(DR_STATUS_PARSE_ERROR), "DR_STATUS_PARSE_ERROR     ");
    EXPECT_STREQ(remote_status_name_padded(0), "OK                        ");
}

struct MessageCase {
    uint32_t code;
    const char* padded;
    const char* name;
};

TEST(Names, MessageCodesKnownUnknownAndTest) {
    // Test codes count from 0xFF00 but their names count from 1, so 0xFF09 is TST_10 and 0xFF0A is
    // already unknown. The placeholder is padded like a name: 19 characters and 2 spaces.
    const MessageCase cases[] = {
        {NULL_CMD, "NULL_CMD             ", "NULL_CMD"},
        {GEN_CPLX_COMPLETE, "GEN_CPLX_COMPLETE    ", "GEN_CPLX_COMPLETE"},
        {0x000B, "UNKNOWN_COMMAND ???  ", "UNKNOWN_COMMAND ???"},
        {0x201B, "UNKNOWN_COMMAND ???  ", "UNKNOWN_COMMAND ???"},
        {DR_MSGBOX_MSG, "DR_MSGBOX_MSG        ", "DR_MSGBOX_MSG"},
        {0x5003, "UNKNOWN_COMMAND ???  ", "UNKNOWN_COMMAND ???"},
        {VNT_INCOMPATIBLE, "VNT_INCOMPATIBLE     ", "VNT_INCOMPATIBLE"},
        {0xFEFF, "UNKNOWN_COMMAND ???  ", "UNKNOWN_COMMAND ???"},
        {0xFF00, "TST_1                ", "TST_1"},
        {0xFF09, "TST_10               ", "TST_10"},
        {0xFF0A, "UNKNOWN_COMMAND ???  ", "UNKNOWN_COMMAND ???"},
        {UINT32_MAX, "UNKNOWN_COMMAND ???  ", "UNKNOWN_COMMAND ???"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(message_name_padded(c.code), c.padded) << std::hex << c.code;
        EXPECT_STREQ(message_name(c.code), c.name) << std::hex << c.code;
    }
}

TEST(Names, TraceNameIsClassPrefixAndUnpaddedName) {
    EXPECT_STREQ(trace_name(GEN_UI_LOCK), "CDr3Client::GEN_UI_LOCK");
    EXPECT_STREQ(trace_name(PRJ_ENUM_GROUPS_START), "CDr3Client::PRJ_ENUM_GROUPS_START");
    EXPECT_STREQ(trace_name(DBG_MEM_READ), "CDr3Client::DBG_MEM_READ");
}

struct NameCase {
    // A plain function pointer lets one table cover lookups that share this signature.
    const char* (*name)(uint32_t);
    uint32_t value;
    const char* expected;
};

TEST(Names, EnumerationBoundaries) {
    // Pairs the last named value of an enumeration with the first one past it, such as 39 and 40
    // for the remote status. Stop reasons are not a simple count: 0x001 and 0x003 both give EXEC,
    // and 0x400 has a name while 0x401 has none.
    const NameCase cases[] = {
        {remote_status_name, 0, "OK"},
        {remote_status_name, 1, "DR_STATUS_FAILED"},
        {remote_status_name, 39, "DR_STATUS_BUFFER_TOO_SMALL"},
        {remote_status_name, 40, "DR_STATUS_???"},
        {remote_status_name, UINT32_MAX, "DR_STATUS_???"},
        {value_type_name, 0, "VTT_void"},
        {value_type_name, 11, "VTT_double"},
        {value_type_name, 20, "VTT_uint64"},
        {value_type_name, 21, "VTT_???"},
        {breakpoint_type_name, 0, "<unknown>"},
        {breakpoint_type_name, 4, "ReadWrite"},
        {breakpoint_type_name, 5, "Complex"},
        {breakpoint_type_name, 6, "???"},
        {change_name, 0, ""},
        {change_name, 1, "KILL"},
        {change_name, 3, "DISABLE"},
        {change_name, 4, "???"},
        {option_name, 0, ""},
        {option_name, 1, "OPT_LMISC"},
        {option_name, 9, "/OPT_AUNDEF/"},
        {option_name, 13, "OPT_ASNMEMRANGES"},
        {option_name, 14, "???"},
        {stop_reason_name, 0, "UNDEFINED"},
        {stop_reason_name, 0x001, "EXEC"},
        {stop_reason_name, 0x003, "EXEC"},
        {stop_reason_name, 0x00C, "HIT_WRITE"},
        {stop_reason_name, 0x300, "PABT"},
        {stop_reason_name, 0x3FE, "READ"},
        {stop_reason_name, 0x400, "NONALIGN"},
        {stop_reason_name, 0x401, "STOPREASON_???"},
        {stop_reason_name, 0x800, "STOPREASON_???"},
        {stop_reason_name, UINT32_MAX, "STOPREASON_???"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.name(c.value), c.expected) << c.value;
}

TEST(Names, LibraryStatusIncludingNegativeAndLarge) {
    EXPECT_STREQ(library_status_name(RAKO_STATUS_SUCCESS), "RAKO_STATUS_SUCCESS");
    EXPECT_STREQ(library_status_name(RAKO_STATUS_COMMAND_ERROR), "RAKO_STATUS_COMMAND_ERROR");
    EXPECT_STREQ(library_status_name(10), "RAKO_STATUS_???");
    // Negative values catch a lookup that compares only with the upper limit and would then index
    // in front of its table.
    EXPECT_STREQ(library_status_name(-1), "RAKO_STATUS_???");
    EXPECT_STREQ(library_status_name(INT32_MIN), "RAKO_STATUS_???");
    EXPECT_STREQ(library_status_name_padded(-1), "RAKO_STATUS_???             ");
}

}  // namespace
}  // namespace rako::names
