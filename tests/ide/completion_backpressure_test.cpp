// Awaited messages that arrive faster than the command takes them: nothing
// the command awaits is lost, and nothing left over from an earlier command
// passes for its own.
#include <algorithm>
#include <thread>

#include "commands_fixture.h"

namespace rako::test {
namespace {

// The command's thread handles each line slower than the worker receives
// them, so the completion queue runs full.
void RAKO_CALL slow_build_output(uint32_t, int32_t type, void*) {
    if (type == RAKO_CB_BUILD_OUTPUT) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

class CompletionBackpressure : public IdeTest {
  protected:
    void SetUp() override {
        IdeTest::SetUp();
        int32_t port = ide_.Port();
        ASSERT_EQ(RAKO_OpenConnection(nullptr, &handle_, &port, nullptr, 0, slow_build_output, 0, nullptr, 0, nullptr),
                  RAKO_STATUS_SUCCESS);
    }
};

TEST_F(CompletionBackpressure, CompletionRightBehindAFloodOfOutputEndsTheBuild) {
    constexpr int kLines = 3000;  // far more than the completion queue holds
    Bytes stream;
    for (int i = 0; i < kLines; ++i) {
        Bytes l = build_output("line " + std::to_string(i));
        stream.insert(stream.end(), l.begin(), l.end());
    }
    Bytes done = build_complete(BUILD_COMPLETE_WARNINGS);
    stream.insert(stream.end(), done.begin(), done.end());
    Script s;
    s.glue_first_followup = true;  // response, every line and the completion in one write
    s.followups.push_back({std::move(stream)});
    ide_.On(PRJ_BUILD, s);

    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(GetLastError(),
              (LastError{PRJ_BUILD_COMPLETE, DR_STATUS_BUILD_OK_WARNING, "Build completed with warnings\n"}));
    std::string expected;
    for (int i = 0; i < kLines; ++i) expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(build_output_text(handle_), expected);
}

}  // namespace
}  // namespace rako::test

namespace rako::test {
namespace {

// An SSTR item with the given name.
Bytes group_item(const std::string& name) {
    return enum_item(PRJ_ENUM_GROUPS_ENU, PRJ_ENUM_GROUPS,
                     concat({u32le(uint32_t(name.size())), Bytes(name.begin(), name.end()), Bytes{0}}));
}

using LeftoverItems = CommandsTest;

// Items of an earlier enumeration (one that ran out of room, say) still
// arriving when the next one starts come before its response: they are not
// its items.
TEST_F(LeftoverItems, ItemsBeforeTheCommandsResponseAreNotItsOwn) {
    Script s;
    s.fault = Fault::NoAnswer;
    ide_.On(PRJ_ENUM_GROUPS, s);
    std::thread ide_side([&] {
        ASSERT_TRUE(eventually([&] {
            auto codes = ide_.ReceivedCodes();
            return std::find(codes.begin(), codes.end(), uint32_t(PRJ_ENUM_GROUPS)) != codes.end();
        }));
        ide_.Push(
            concat({group_item("old0"), group_item("old1"), enum_item(PRJ_ENUM_GROUPS_END, PRJ_ENUM_GROUPS, {}),
                    response(PRJ_ENUM_GROUPS, 0), enum_item(PRJ_ENUM_GROUPS_START, PRJ_ENUM_GROUPS, {}),
                    group_item("new0"), group_item("new1"), enum_item(PRJ_ENUM_GROUPS_END, PRJ_ENUM_GROUPS, {})}));
    });
    std::vector<SSTR> units(8);
    std::vector<int32_t> index(8);
    int32_t count = 8;
    EXPECT_EQ(RAKO_PRJ_ENUM_GROUPS(handle_, units.data(), index.data(), &count), RAKO_STATUS_SUCCESS);
    ide_side.join();
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(units[size_t(index[0])].szStr, "new0");
    EXPECT_STREQ(units[size_t(index[1])].szStr, "new1");
}

}  // namespace
}  // namespace rako::test
