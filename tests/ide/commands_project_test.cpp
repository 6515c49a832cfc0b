// Project commands: leaving debug first, loading a project, and the group
// and file lists in 260-byte units.
#include <cstring>

#include "commands_fixture.h"

namespace rako::test {
namespace {

using rako::test::PrintTo;

using ProjectCommandsTest = CommandsTest;

TEST_F(ProjectCommandsTest, RejectedLeaveDebugChangesNeitherResultNorRecord) {
    ide_.On(PRJ_CLOSE, rejected(DR_STATUS_NO_PROJECT, "no project"));
    EXPECT_EQ(RAKO_PRJ_CLOSE(handle_), RAKO_STATUS_COMMAND_ERROR);
    EXPECT_EQ(GetLastError(), (LastError{PRJ_CLOSE, DR_STATUS_NO_PROJECT, "no project\n"}));
    EXPECT_EQ(ide_.ReceivedCodes(), after_leaving_debug({PRJ_CLOSE}));
    EXPECT_EQ(TraceLines::Take(), (std::vector<std::string>{
                                      entry_line("PRJ_CLOSE"),
                                      entry_line("DBG_EXIT"),
                                      entry_line("DBG_STOP_EXECUTION"),
                                      exit_line("DBG_STOP_EXECUTION", "RAKO_STATUS_COMMAND_ERROR"),
                                      exit_line("DBG_EXIT", "RAKO_STATUS_COMMAND_ERROR"),
                                      exit_line("PRJ_CLOSE", "RAKO_STATUS_COMMAND_ERROR"),
                                  }));

    ide_.On(PRJ_CLOSE, Script{});
    EXPECT_EQ(RAKO_PRJ_CLOSE(handle_), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(GetLastError(), LastError{}) << "a success leaves an empty record";
}

TEST_F(ProjectCommandsTest, QuietLeaveDebugRecordsNoMessageBoxNorFailedCompletion) {
    // In debug mode this time: the exit is accepted, raises a box and fails.
    ide_.On(DBG_EXIT, followed_by({report_with_detail(DR_MSGBOX_MSG, 33, "box"),
                                   report_with_detail(DBG_EXIT, DR_STATUS_FAILED, "cannot exit")}));
    EXPECT_EQ(RAKO_PRJ_CLOSE(handle_), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(GetLastError(), LastError{});
}

// completion is the report that must end the wait for PRJ_LOAD; result and error are what the
// caller gets from it.
struct LoadCase {
    const char* name;
    Bytes completion;
    int32_t result;
    LastError error;
};

class LoadCompletion : public CommandsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadCompletion, DecidesTheResult) {
    const LoadCase& c = GetParam();
    // A report for another command does not end the wait.
    ide_.On(PRJ_LOAD, followed_by({report(PRJ_CLOSE, DR_STATUS_FAILED), c.completion}));
    std::string path = "C:\\p\\demo.prj";
    Bytes data = concat({u32le(uint32_t(path.size() + 1)), u32le(0), Bytes(path.begin(), path.end()), Bytes{0}});
    EXPECT_EQ(RAKO_PRJ_LOAD(handle_, reinterpret_cast<PRJDATA*>(data.data()), uint32_t(data.size())), c.result);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(SentData(PRJ_LOAD), data);
    EXPECT_EQ(ide_.ReceivedCodes(), after_leaving_debug({PRJ_LOAD, GEN_CPLX_COMPLETE}));
}

INSTANTIATE_TEST_SUITE_P(Table, LoadCompletion,
                         ::testing::Values(LoadCase{"loaded", report(PRJ_LOAD, 0), RAKO_STATUS_SUCCESS, {}},
                                           LoadCase{"failed",
                                                    report_with_detail(PRJ_LOAD, DR_STATUS_NOT_FOUND, "no such file"),
                                                    RAKO_STATUS_COMMAND_ERROR,
                                                    {PRJ_LOAD, DR_STATUS_NOT_FOUND, "no such file\n"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// capacity counts units, not bytes or items. item_sizes are the bytes of each item behind its
// prefix, and index holds the unit at which each item must start.
struct UnitCase {
    const char* name;
    int32_t capacity;
    std::vector<size_t> item_sizes;
    int32_t result;
    std::vector<int32_t> index;  // on success
};

class GroupUnits : public CommandsTest, public ::testing::WithParamInterface<UnitCase> {};

TEST_P(GroupUnits, FollowTheUnitArithmetic) {
    const UnitCase& c = GetParam();
    Bytes items = enum_item(PRJ_ENUM_GROUPS_START, PRJ_ENUM_GROUPS, {});
    for (size_t i = 0; i < c.item_sizes.size(); ++i) {
        Bytes item = counting(c.item_sizes[i], uint8_t(i * 50));
        items = concat({items, enum_item(PRJ_ENUM_GROUPS_ENU, PRJ_ENUM_GROUPS, item)});
    }
    ide_.On(PRJ_ENUM_GROUPS, followed_by({items, enum_item(PRJ_ENUM_GROUPS_END, PRJ_ENUM_GROUPS, {})}));

    std::vector<unsigned char> units(size_t(c.capacity) * RAKO_SSTR_UNIT, 0xEE);
    std::vector<int32_t> index(size_t(c.capacity), -7);
    int32_t count = c.capacity;
    ASSERT_EQ(RAKO_PRJ_ENUM_GROUPS(handle_, reinterpret_cast<SSTR*>(units.data()), index.data(), &count), c.result);
    EXPECT_EQ(ide_.ReceivedCodes(), after_leaving_debug({PRJ_ENUM_GROUPS})) << "no GEN_CPLX_COMPLETE";
    if (c.result != RAKO_STATUS_SUCCESS) {
        EXPECT_EQ(count, c.capacity) << "the count is left alone";
        EXPECT_EQ(GetLastError(), (LastError{PRJ_ENUM_GROUPS, DR_STATUS_BUFFER_TOO_SMALL,
                                             "Return buffer passed too small for result\n"}));
        return;
    }
    ASSERT_EQ(count, int32_t(c.index.size()));
    for (size_t i = 0; i < c.index.size(); ++i) {
        EXPECT_EQ(index[i], c.index[i]) << i;
        size_t at = size_t(c.index[i]) * RAKO_SSTR_UNIT;
        EXPECT_EQ(Bytes(units.begin() + long(at), units.begin() + long(at + c.item_sizes[i])),
                  counting(c.item_sizes[i], uint8_t(i * 50)))
            << i;
    }
    EXPECT_EQ(units.back(), 0xEE) << "the last unit is never filled";
}

INSTANTIATE_TEST_SUITE_P(Table, GroupUnits,
                         ::testing::Values(
                             // 300 bytes (data length 308) and 255 bytes (263, the prefix counts) take two units each.
                             UnitCase{"long_items_take_two_units", 8, {300, 255, 10}, RAKO_STATUS_SUCCESS, {0, 2, 4}},
                             UnitCase{"item_of_252_bytes_fits_one_unit", 3, {252, 252}, RAKO_STATUS_SUCCESS, {0, 1}},
                             UnitCase{"three_short_names", 512, {5, 6, 7}, RAKO_STATUS_SUCCESS, {0, 1, 2}},
                             UnitCase{"capacity_one_holds_nothing", 1, {5}, RAKO_STATUS_BUFFER_TOO_SMALL, {}},
                             UnitCase{"capacity_one_and_no_group", 1, {}, RAKO_STATUS_SUCCESS, {}},
                             UnitCase{"last_unit_stays_free", 3, {5, 5, 5}, RAKO_STATUS_BUFFER_TOO_SMALL, {}},
                             UnitCase{
                                 "two_units_do_not_fit_behind_two", 4, {5, 5, 300}, RAKO_STATUS_BUFFER_TOO_SMALL, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProjectCommandsTest, FileListSendsTheGroupAndUsesItsOwnCodes) {
    std::string name = "Source";
    Bytes item = concat({u32le(6), Bytes{'m', 'a', 'i', 'n', '.', 'c', 0}});
    ide_.On(PRJ_ENUM_FILES, followed_by({enum_item(PRJ_ENUM_GROUPS_ENU, PRJ_ENUM_FILES, counting(9)),
                                         enum_item(PRJ_ENUM_FILES_ENU, PRJ_ENUM_FILES, item),
                                         enum_item(PRJ_ENUM_FILES_END, PRJ_ENUM_FILES, {})}));
    Bytes group = concat({u32le(uint32_t(name.size())), Bytes(name.begin(), name.end()), Bytes{0}});
    SSTR units[4];
    int32_t index[4], count = 4;
    ASSERT_EQ(RAKO_PRJ_ENUM_FILES(handle_, reinterpret_cast<SSTR*>(group.data()), uint32_t(group.size()), units, index,
                                  &count),
              RAKO_STATUS_SUCCESS);
    EXPECT_EQ(SentData(PRJ_ENUM_FILES), group);
    ASSERT_EQ(count, 1) << "a group item is not a file";
    EXPECT_EQ(units[0].nLen, 6);
    EXPECT_STREQ(units[0].szStr, "main.c");
}

TEST_F(ProjectCommandsTest, OptionItemAnswerIsCopiedOverTheRequest) {
    Script s;
    s.payload = Bytes{9, 9, 9};
    ide_.On(PRJ_GET_OPTITEM, s);
    unsigned char opt[32];
    std::memset(opt, 0x11, sizeof opt);
    ASSERT_EQ(RAKO_PRJ_GET_OPTITEM(handle_, reinterpret_cast<TRNOPT*>(opt), 24), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(SentData(PRJ_GET_OPTITEM), Bytes(24, 0x11));
    EXPECT_EQ(Bytes(opt, opt + 5), (Bytes{9, 9, 9, 0x11, 0x11}));
}

}  // namespace
}  // namespace rako::test
