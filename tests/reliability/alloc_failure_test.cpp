// The allocations made after a connection exists, failed one at a time:
// a connection's queues at open, a thread's error record, a piece of build
// output. Each ends in its documented result, and the connection goes on.
#include <iterator>
#include <ostream>
#include <string>
#include <thread>

#include "client/alloc_fault.h"
#include "commands_fixture.h"

namespace rako::test {
namespace {

// Disarms the hook whatever way a test ends.
struct AllocFaultReset {
    ~AllocFaultReset() { alloc_fault::fail_nth(0); }
};

// The queues in the order a connection creates them: failing allocation n
// fails the storage of queue n.
constexpr const char* kQueueNames[] = {"completion", "async_0", "async_1", "async_2", "build_output", "progress"};
constexpr int kQueuesPerConnection = int(std::size(kQueueNames));

class QueueStorageFailure : public IdeTest, public ::testing::WithParamInterface<int> {
  protected:
    AllocFaultReset reset_;
};

TEST_P(QueueStorageFailure, OpenFailsAndGivesTheSlotBack) {
    alloc_fault::fail_nth(GetParam());
    int32_t port = ide_.Port();
    handle_ = 3;
    EXPECT_EQ(RAKO_OpenConnection(nullptr, &handle_, &port, nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
              RAKO_STATUS_FAILED);
    EXPECT_EQ(handle_, -1);
    EXPECT_EQ(ide_.ClientsAccepted(), 0) << "a connection without its queues never connects";

    alloc_fault::fail_nth(0);
    ASSERT_EQ(Open(), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(handle_, 0) << "the slot of the failed open is free again";
    EXPECT_EQ(RAKO_GEN_UI_LOCK(handle_), RAKO_STATUS_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(EachQueue, QueueStorageFailure, ::testing::Range(1, kQueuesPerConnection + 1),
                         [](const auto& info) { return std::string(kQueueNames[info.param - 1]) + "_queue"; });

// A command whose thread gets no error record still runs; only its error
// goes unrecorded.
struct RecordCase {
    const char* name;
    uint32_t code;
    Script script;
    int32_t (*issue)(int32_t handle);
    int32_t result;
    uint32_t recorded_status;  // what the record holds once it can be created
};

// A case shows as its name in test lists and failures, not as its bytes.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class ErrorRecordFailure : public CommandsTest, public ::testing::WithParamInterface<RecordCase> {
  protected:
    AllocFaultReset reset_;
};

TEST_P(ErrorRecordFailure, CommandRunsAndItsErrorIsNotRecorded) {
    const RecordCase& c = GetParam();
    ide_.On(GEN_HIDE, rejected(DR_STATUS_WRITE_PROTECTED, "hide failed"));
    ASSERT_EQ(RAKO_GEN_HIDE(handle_), RAKO_STATUS_COMMAND_ERROR);
    const LastError mine = GetLastError();
    ide_.On(c.code, c.script);

    std::thread other([&] {
        alloc_fault::fail_nth(1);
        EXPECT_EQ(c.issue(handle_), c.result);
        uint32_t command = 0, status = 0;
        char text[RAKO_ERROR_TEXT_MAX];
        EXPECT_EQ(RAKO_GetLastError(handle_, &command, &status, text, sizeof text), RAKO_STATUS_INVALID_CONTEXT);

        // The thread's next command gets its record.
        EXPECT_EQ(c.issue(handle_), c.result);
        ASSERT_EQ(RAKO_GetLastError(handle_, &command, &status, text, sizeof text), RAKO_STATUS_SUCCESS);
        EXPECT_EQ(status, c.recorded_status);
    });
    other.join();
    EXPECT_EQ(GetLastError(), mine) << "another thread's record is untouched";
}

int32_t ui_lock(int32_t h) { return RAKO_GEN_UI_LOCK(h); }
int32_t show(int32_t h) { return RAKO_GEN_SHOW(h); }
int32_t build(int32_t h) { return RAKO_PRJ_BUILD(h, 0); }
int32_t enumerate_breakpoints(int32_t h) {
    BKRSP slots[2];
    int32_t index[2], count = 2;
    return RAKO_DBG_ENUMERATE_BP(h, slots, index, &count);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorRecordFailure,
    ::testing::Values(RecordCase{"simple_success", GEN_UI_LOCK, Script{}, ui_lock, RAKO_STATUS_SUCCESS,
                                 DR_STATUS_SUCCESS},
                      RecordCase{"remote_error", GEN_SHOW, rejected(DR_STATUS_NO_TARGET, "no window"), show,
                                 RAKO_STATUS_COMMAND_ERROR, DR_STATUS_NO_TARGET},
                      RecordCase{"build_with_errors", PRJ_BUILD,
                                 followed_by({build_output("compiling a.c"), build_complete(BUILD_COMPLETE_ERRORS)}),
                                 build, RAKO_STATUS_SUCCESS, DR_STATUS_BUILD_FAILED},
                      RecordCase{"enumeration_too_small", DBG_ENUMERATE_BP,
                                 followed_by({notification(DBG_BP_ENUM_START, {}),
                                              enum_item(DBG_BP_ENUMERATED, DBG_ENUMERATE_BP, counting(40)),
                                              enum_item(DBG_BP_ENUMERATED, DBG_ENUMERATE_BP, counting(40)),
                                              notification(DBG_BP_ENUM_END, {})}),
                                 enumerate_breakpoints, RAKO_STATUS_BUFFER_TOO_SMALL, DR_STATUS_BUFFER_TOO_SMALL}),
    [](const auto& info) { return std::string(info.param.name); });

// A piece of build output that cannot be stored is dropped; the others,
// the callback and the build's result are not affected.
class BuildOutputFailure : public CommandsTest, public ::testing::WithParamInterface<int> {
  protected:
    AllocFaultReset reset_;
};

TEST_P(BuildOutputFailure, DropsOnlyThatPiece) {
    const std::vector<std::string> lines = {"compiling a.c", "compiling b.c", "linking", "Program Size: 12"};
    Script s;
    s.followups.push_back({concat({build_output(lines[0]), build_output(lines[1]), build_output(lines[2]),
                                   build_output(lines[3]), build_complete(BUILD_COMPLETE_OK)})});
    ide_.On(PRJ_BUILD, s);
    ASSERT_EQ(RAKO_GEN_UI_LOCK(handle_), RAKO_STATUS_SUCCESS);  // the thread's record exists from here on

    const int dropped = GetParam();
    alloc_fault::fail_nth(dropped);
    EXPECT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);

    std::string expected;
    for (int i = 0; i < int(lines.size()); ++i)
        if (i + 1 != dropped) expected += lines[size_t(i)] + "\n";
    EXPECT_EQ(build_output_text(handle_), expected);
    EXPECT_EQ(notes_.Count(RAKO_CB_BUILD_OUTPUT), lines.size()) << "the host still saw every piece";
    EXPECT_EQ(GetLastError(), (LastError{PRJ_BUILD_COMPLETE, DR_STATUS_SUCCESS, "No Error (OK)\n"}));
}

INSTANTIATE_TEST_SUITE_P(EachPiece, BuildOutputFailure, ::testing::Range(1, 5),
                         [](const auto& info) { return "piece_" + std::to_string(info.param) + "_of_4"; });

}  // namespace
}  // namespace rako::test
