// The IDE goes away in the middle of a command: the waiting call returns
// at once, the loss is reported once, and the connection can be used again
// (reopened by the host, or restarted by the library when it launched the
// IDE).
#include <chrono>
#include <string>
#include <thread>

#include "commands_fixture.h"
#include "process_tools.h"
#include "received.h"
#include "server/wire_server.h"

namespace rako::test {
namespace {

using Clock = std::chrono::steady_clock;

// Well below the shortest time-out a command could otherwise run into
// (5000 ms for a response): the loss itself must end the wait.
constexpr auto kPromptly = std::chrono::milliseconds(2500);

struct DeathCase {
    const char* name;
    uint32_t code;
    Script script;  // how far the IDE gets before it goes
    int32_t (*issue)(int32_t handle);
};

int32_t status(int32_t h) {
    int32_t s = 0;
    return RAKO_DBG_STATUS(h, &s);
}
int32_t build(int32_t h) { return RAKO_PRJ_BUILD(h, 0); }
int32_t enumerate_breakpoints(int32_t h) {
    std::vector<BKRSP> slots(4);
    int32_t index[4], count = 4;
    return RAKO_DBG_ENUMERATE_BP(h, slots.data(), index, &count);
}

Script closes_instead_of_answering() {
    Script s;
    s.fault = Fault::CloseStream;
    return s;
}

void PrintTo(const DeathCase& c, std::ostream* os) { *os << c.name; }

class IdeDiesMidCommand : public CommandsTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(IdeDiesMidCommand, CallReturnsLossIsReportedOnceAndAReopenWorks) {
    const DeathCase& c = GetParam();
    ide_.On(c.code, c.script);
    std::thread killer([&] {
        // Once the command is in, the IDE goes (if it has not closed already).
        eventually([&] { return has_received(ide_, c.code); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ide_.DropClient();
    });
    auto start = Clock::now();
    int32_t r = c.issue(handle_);
    auto spent = Clock::now() - start;
    killer.join();
    EXPECT_TRUE(r == RAKO_STATUS_FAILED || r == RAKO_STATUS_TIMEOUT) << r;
    EXPECT_LT(spent, kPromptly);
    // The record names the command that was lost, not anything sent after it.
    uint32_t command = 0, status_word = 0;
    char text[RAKO_ERROR_TEXT_MAX];
    ASSERT_EQ(RAKO_GetLastError(handle_, &command, &status_word, text, sizeof text), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(command, c.code);
    EXPECT_EQ(status_word, uint32_t(DR_STATUS_FAILED));
    EXPECT_STREQ(text, "RAKO Internal Error\n");
    ASSERT_TRUE(eventually([&] { return notes_.Count(RAKO_CB_DISCONNECTED) == 1; }));

    // Nobody restarts an IDE the host started: commands fail at once.
    start = Clock::now();
    EXPECT_EQ(RAKO_GEN_UI_LOCK(handle_), RAKO_STATUS_FAILED);
    EXPECT_LT(Clock::now() - start, kPromptly);

    ASSERT_EQ(RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
    ide_.On(c.code, Script{});
    ASSERT_EQ(Open(true), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(RAKO_GEN_UI_LOCK(handle_), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(notes_.Count(RAKO_CB_DISCONNECTED), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IdeDiesMidCommand,
    ::testing::Values(DeathCase{"simple_command", DBG_STATUS, closes_instead_of_answering(), status},
                      DeathCase{"build", PRJ_BUILD, followed_by({build_output("compiling a.c")}), build},
                      DeathCase{"enumeration", DBG_ENUMERATE_BP,
                                followed_by({notification(DBG_BP_ENUM_START, {}),
                                             enum_item(DBG_BP_ENUMERATED, DBG_ENUMERATE_BP, counting(40))}),
                                enumerate_breakpoints}),
    [](const auto& info) { return std::string(info.param.name); });

// With an IDE the library launched: the test IDE program accepts a build or
// an enumeration and sends nothing more, and is killed while the command
// waits.
struct LaunchedDeathCase {
    const char* name;
    int32_t (*issue)(int32_t handle);
};

void PrintTo(const LaunchedDeathCase& c, std::ostream* os) { *os << c.name; }

class LaunchedIdeDiesMidCommand : public IdeTest, public ::testing::WithParamInterface<LaunchedDeathCase> {
  protected:
    void SetUp() override {
        IdeTest::SetUp();
        ide_.Stop();
        Notifications::current = &notes_;
        int32_t port = server::Listener(0).Port();
        ASSERT_EQ(RAKO_OpenConnection(nullptr, &handle_, &port, RAKO_TEST_IDE_PROGRAM, 0, &Notifications::Callback, 0,
                                      nullptr, 0, nullptr),
                  RAKO_STATUS_SUCCESS);
    }
    // Process ids the launched IDEs recorded, oldest first.
    std::vector<uint32_t> Pids() { return record_.Pids(); }
    bool Received(const char* code_line) { return record_.HasLine(code_line); }

    LaunchRecord record_{std::string("death_") + GetParam().name};
};

TEST_P(LaunchedIdeDiesMidCommand, CallReturnsAndTheRestartedIdeAnswers) {
    ASSERT_TRUE(eventually([&] { return Pids().size() == 1; }));
    const uint32_t first = Pids()[0];
    std::thread killer([&] {
        // The request is in when the program has written its code line.
        eventually([&] { return Received("code 0x1006") || Received("code 0x2015"); }, 3000);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill_process(first);
    });
    auto start = Clock::now();
    int32_t r = GetParam().issue(handle_);
    auto spent = Clock::now() - start;
    killer.join();
    EXPECT_TRUE(r == RAKO_STATUS_FAILED || r == RAKO_STATUS_TIMEOUT) << r;
    EXPECT_LT(spent, kPromptly);

    ASSERT_TRUE(eventually([&] { return Pids().size() == 2; }, 15000)) << "a new IDE is started";
    EXPECT_NE(Pids()[1], first);
    EXPECT_FALSE(process_exists(first)) << "the dead IDE was reaped";
    ASSERT_TRUE(eventually([&] { return RAKO_GEN_UI_LOCK(handle_) == RAKO_STATUS_SUCCESS; }, 10000));
    EXPECT_EQ(notes_.Count(RAKO_CB_DISCONNECTED), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, LaunchedIdeDiesMidCommand,
                         ::testing::Values(LaunchedDeathCase{"build", build},
                                           LaunchedDeathCase{"enumeration", enumerate_breakpoints}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rako::test
