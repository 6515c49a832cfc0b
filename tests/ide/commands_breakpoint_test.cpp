// Breakpoints and the debug enumerations: the statuses that create and
// change accept, and the three ways enumerated items are stored.
#include <cstring>

#include "commands_fixture.h"

namespace rako::test {
namespace {

using rako::test::PrintTo;

using BreakpointTest = CommandsTest;

// A BKRSP with a short expression: 28 bytes of fields and "main.c:12".
Bytes breakpoint_record() {
    // The last field counts the terminator: 10 for these nine characters. The whole record is 28 +
    // 10 = 38 bytes, a size the storage cases below use again.
    std::string expr = "main.c:12";
    Bytes fields = concat({u32le(BRKTYPE_EXEC), u32le(1), u32le(1), u32le(0x1234), u32le(0x8000), u32le(0),
                           u32le(uint32_t(expr.size() + 1))});
    return concat({fields, Bytes(expr.begin(), expr.end()), Bytes{0}});
}

// The report carries DBG_CHANGE_BP even when it answers DBG_CREATE_BP, so the library has to
// accept it as the answer to either command. The status comes ahead of the breakpoint record.
Bytes change_report(uint32_t status, const Bytes& record) {
    return notification(DBG_CHANGE_BP, concat({u32le(DBG_CHANGE_BP), u32le(status), record}));
}

// Whether a status is accepted depends on the command: DR_STATUS_BP_ENABLED is a success for a
// change but an error for a creation.
struct StatusCase {
    const char* name;
    bool create;
    uint32_t status;
    bool accepted;
};

class BreakpointStatuses : public CommandsTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(BreakpointStatuses, DecideTheResult) {
    const StatusCase& c = GetParam();
    uint32_t code = c.create ? DBG_CREATE_BP : DBG_CHANGE_BP;
    Bytes record = breakpoint_record();
    ide_.On(code, followed_by({c.accepted ? change_report(c.status, record)
                                          : report_with_detail(DBG_CHANGE_BP, c.status, "refused")}));
    unsigned char request[64] = {7};
    unsigned char answer[sizeof(BKRSP)];
    std::memset(answer, 0xEE, sizeof answer);
    uint32_t len = sizeof answer;
    int32_t r = c.create ? RAKO_DBG_CREATE_BP(handle_, reinterpret_cast<BKPARM*>(request), 30,
                                              reinterpret_cast<BKRSP*>(answer), &len)
                         : RAKO_DBG_CHANGE_BP(handle_, reinterpret_cast<BKCHG*>(request), 40,
                                              reinterpret_cast<BKRSP*>(answer), &len);
    EXPECT_EQ(SentData(code).size(), c.create ? 30u : 40u);
    EXPECT_EQ(ide_.ReceivedCodes(), (std::vector<uint32_t>{code, GEN_CPLX_COMPLETE}));
    if (!c.accepted) {
        EXPECT_EQ(r, RAKO_STATUS_COMMAND_ERROR);
        EXPECT_EQ(GetLastError(), (LastError{DBG_CHANGE_BP, c.status, "refused\n"}));
        EXPECT_EQ(len, sizeof answer);
        return;
    }
    EXPECT_EQ(r, RAKO_STATUS_SUCCESS);
    ASSERT_EQ(len, record.size());
    EXPECT_EQ(Bytes(answer, answer + len), record);
    EXPECT_EQ(answer[len], 0xEE);
}

INSTANTIATE_TEST_SUITE_P(Table, BreakpointStatuses,
                         ::testing::Values(StatusCase{"create_created", true, DR_STATUS_BP_CREATED, true},
                                           StatusCase{"create_redefined", true, DR_STATUS_BP_REDEFINED, true},
                                           StatusCase{"create_enabled", true, DR_STATUS_BP_ENABLED, false},
                                           StatusCase{"create_bad_address", true, DR_STATUS_BP_BADADDRESS, false},
                                           StatusCase{"change_disabled", false, DR_STATUS_BP_DISABLED, true},
                                           StatusCase{"change_enabled", false, DR_STATUS_BP_ENABLED, true},
                                           StatusCase{"change_deleted", false, DR_STATUS_BP_DELETED, true},
                                           StatusCase{"change_created", false, DR_STATUS_BP_CREATED, false},
                                           StatusCase{"change_redefined", false, DR_STATUS_BP_REDEFINED, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BreakpointTest, AnswerLargerThanTheHostsBufferIsRefused) {
    ide_.On(DBG_CREATE_BP, followed_by({change_report(DR_STATUS_BP_CREATED, breakpoint_record())}));
    BKPARM p{};
    unsigned char answer[30];
    std::memset(answer, 0xEE, sizeof answer);
    uint32_t len = sizeof answer;
    EXPECT_EQ(RAKO_DBG_CREATE_BP(handle_, &p, 20, reinterpret_cast<BKRSP*>(answer), &len),
              RAKO_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(len, 30u);
    EXPECT_EQ(Bytes(answer, answer + sizeof answer), Bytes(30, 0xEE));
    EXPECT_EQ(GetLastError(),
              (LastError{DBG_CHANGE_BP, DR_STATUS_BUFFER_TOO_SMALL, "Return buffer passed too small for result\n"}));
}

enum class List { Breakpoints, Stack, Registers };

// The request code, the codes of the three kinds of report that answer it, and the size in bytes
// of one storage unit.
struct ListCodes {
    uint32_t request, start, item, end;
    size_t unit;
};

ListCodes codes_of(List l) {
    switch (l) {
        case List::Breakpoints:
            return {DBG_ENUMERATE_BP, DBG_BP_ENUM_START, DBG_BP_ENUMERATED, DBG_BP_ENUM_END, RAKO_BKRSP_SLOT};
        case List::Stack:
            return {DBG_ENUM_STACK, DBG_ENUM_STACK_START, DBG_ENUM_STACK_ENU, DBG_ENUM_STACK_END, RAKO_STACK_SLOT};
        case List::Registers:
            break;
    }
    return {DBG_ENUM_VTR, DBG_ENUM_VTR_START, DBG_ENUM_VTR_ENU, DBG_ENUM_VTR_END, RAKO_AVTR_UNIT};
}

int32_t enumerate(List l, int32_t h, unsigned char* buffer, int32_t* index, int32_t* count) {
    unsigned char request[32] = {1};
    switch (l) {
        case List::Breakpoints:
            return RAKO_DBG_ENUMERATE_BP(h, reinterpret_cast<BKRSP*>(buffer), index, count);
        case List::Stack:
            return RAKO_DBG_ENUM_STACK(h, reinterpret_cast<iSTACKENUM*>(request), reinterpret_cast<STACKENUM*>(buffer),
                                       count);
        case List::Registers:
            break;
    }
    return RAKO_DBG_ENUM_VTR(h, reinterpret_cast<iVTRENUM*>(request), reinterpret_cast<AVTR*>(buffer), index, count);
}

// For a refused case first_units stays empty, and the test then checks only the count and the last
// error.
struct StorageCase {
    const char* name;
    List list;
    int32_t capacity;
    std::vector<size_t> item_sizes;
    int32_t result;
    std::vector<int32_t> first_units;  // where each item starts, on success
};

class EnumerationStorage : public CommandsTest, public ::testing::WithParamInterface<StorageCase> {};

TEST_P(EnumerationStorage, PlacesItemsByItsRule) {
    const StorageCase& c = GetParam();
    ListCodes codes = codes_of(c.list);
    Bytes messages = enum_item(codes.start, codes.request, {});
    for (size_t i = 0; i < c.item_sizes.size(); ++i)
        messages = concat({messages, enum_item(codes.item, codes.request, counting(c.item_sizes[i], uint8_t(i * 40)))});
    ide_.On(codes.request, followed_by({messages, enum_item(codes.end, codes.request, {})}));

    // Exactly the host's size: a write beyond it is caught by the sanitizers.
    std::vector<unsigned char> buffer(size_t(c.capacity) * codes.unit, 0xEE);
    std::vector<int32_t> index(size_t(c.capacity), -7);
    int32_t count = c.capacity;
    ASSERT_EQ(enumerate(c.list, handle_, buffer.data(), index.data(), &count), c.result);
    EXPECT_EQ(ide_.ReceivedCodes(), std::vector<uint32_t>{codes.request}) << "no leave-debug, no GEN_CPLX_COMPLETE";
    if (c.result != RAKO_STATUS_SUCCESS) {
        EXPECT_EQ(count, c.capacity);
        EXPECT_EQ(GetLastError(), (LastError{codes.request, DR_STATUS_BUFFER_TOO_SMALL,
                                             "Return buffer passed too small for result\n"}));
        return;
    }
    ASSERT_EQ(count, int32_t(c.first_units.size()));
    for (size_t i = 0; i < c.first_units.size(); ++i) {
        if (c.list != List::Stack) {
            EXPECT_EQ(index[i], c.first_units[i]) << i;
        }
        size_t at = size_t(c.first_units[i]) * codes.unit;
        EXPECT_EQ(Bytes(buffer.begin() + long(at), buffer.begin() + long(at + c.item_sizes[i])),
                  counting(c.item_sizes[i], uint8_t(i * 40)))
            << i;
    }
    if (c.list == List::Stack) {
        EXPECT_EQ(index, std::vector<int32_t>(size_t(c.capacity), -7)) << "stack entries have no index";
    }
}

// Breakpoints take one 540-byte slot each and registers as many 45-byte units as they need; both
// leave the last one unused, while the stack may fill all its slots. A 95-byte register takes
// three units, so the next starts at unit 3. With four units that is the last one, and even a
// 10-byte register is refused there.
INSTANTIATE_TEST_SUITE_P(
    Table, EnumerationStorage,
    ::testing::Values(
        StorageCase{"breakpoints_capacity_one_none", List::Breakpoints, 1, {}, RAKO_STATUS_SUCCESS, {}},
        StorageCase{"breakpoints_capacity_one_one", List::Breakpoints, 1, {38}, RAKO_STATUS_BUFFER_TOO_SMALL, {}},
        StorageCase{"breakpoints_two_in_three_slots", List::Breakpoints, 3, {38, 540}, RAKO_STATUS_SUCCESS, {0, 1}},
        StorageCase{"breakpoints_last_slot_unused", List::Breakpoints, 2, {38, 38}, RAKO_STATUS_BUFFER_TOO_SMALL, {}},
        StorageCase{"breakpoint_longer_than_its_slot", List::Breakpoints, 3, {541}, RAKO_STATUS_BUFFER_TOO_SMALL, {}},
        StorageCase{"stack_two_in_two_slots", List::Stack, 2, {48, 20}, RAKO_STATUS_SUCCESS, {0, 1}},
        StorageCase{"stack_three_in_two_slots", List::Stack, 2, {48, 48, 48}, RAKO_STATUS_BUFFER_TOO_SMALL, {}},
        StorageCase{"stack_entry_longer_than_its_slot", List::Stack, 2, {49}, RAKO_STATUS_BUFFER_TOO_SMALL, {}},
        // A 50-character name makes a 95-byte register (data length 103): three units.
        StorageCase{"register_with_long_name", List::Registers, 8, {95, 45}, RAKO_STATUS_SUCCESS, {0, 3}},
        StorageCase{"registers_last_unit_unused", List::Registers, 4, {95, 10}, RAKO_STATUS_BUFFER_TOO_SMALL, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BreakpointTest, RefusedItemWritesNothing) {
    ide_.On(DBG_ENUMERATE_BP, followed_by({enum_item(DBG_BP_ENUMERATED, DBG_ENUMERATE_BP, Bytes(600, 0x55)),
                                           enum_item(DBG_BP_ENUM_END, DBG_ENUMERATE_BP, {})}));
    std::vector<unsigned char> slots(3 * RAKO_BKRSP_SLOT, 0xEE);
    int32_t index[3] = {-7, -7, -7}, count = 3;
    EXPECT_EQ(RAKO_DBG_ENUMERATE_BP(handle_, reinterpret_cast<BKRSP*>(slots.data()), index, &count),
              RAKO_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(slots, std::vector<unsigned char>(3 * RAKO_BKRSP_SLOT, 0xEE));
    EXPECT_EQ(index[0], -7);
}

TEST_F(BreakpointTest, AddressToFileLineReportsTheAnswersLength) {
    Script s;
    s.payload = counting(48);
    ide_.On(DBG_ADR_TOFILELINE, s);
    ADRMTFL req{};
    req.nFlags = 1;
    unsigned char answer[64];
    std::memset(answer, 0xEE, sizeof answer);
    uint32_t len = sizeof answer;
    ASSERT_EQ(RAKO_DBG_ADR_TOFILELINE(handle_, &req, reinterpret_cast<AFLMAP*>(answer), &len), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(len, 48u);
    EXPECT_EQ(Bytes(answer, answer + 48), counting(48));
    EXPECT_EQ(answer[48], 0xEE);
}

}  // namespace
}  // namespace rako::test
