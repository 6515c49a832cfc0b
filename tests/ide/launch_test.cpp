// Launching the IDE: the command line, the two connects, GEN_EXIT on close,
// the process ended, and the restart after the IDE dies.
#include <cstdlib>
#include <sstream>
#include <string>

#include "ide_fixture.h"
#include "platform/platform.h"
#include "process_tools.h"

namespace rako::test {
namespace {

// Readiness of the test IDE is a connection it accepts: on POSIX always, and
// on Windows because it is a console program, for which WaitForInputIdle
// cannot wait.
constexpr size_t kReadinessConnects = 1;

int free_port() {
    server::Listener l(0);
    return l.port();
}

class LaunchTest : public IdeTest {
protected:
    void SetUp() override {
        IdeTest::SetUp();
        ide.stop();  // the in-process IDE is not used here
        port = free_port();
    }

    std::vector<std::string> lines() { return record.lines(); }
    size_t count(const std::string& prefix) {
        size_t n = 0;
        for (auto& l : lines()) n += l.rfind(prefix, 0) == 0;
        return n;
    }
    uint32_t last_pid() {
        std::vector<uint32_t> pids = record.pids();
        return pids.empty() ? 0 : pids.back();
    }
    int32_t launch(bool with_callback) {
        if (with_callback) Notifications::current = &notes;
        int32_t p = port;
        return RAKO_OpenConnection(nullptr, &handle, &p, RAKO_TEST_IDE_PROGRAM, 1,
                                   with_callback ? &Notifications::callback : nullptr, 0, nullptr, 0, nullptr);
    }

    LaunchRecord record{::testing::UnitTest::GetInstance()->current_test_info()->name()};
    int port = 0;
};

TEST_F(LaunchTest, StartsTheIdeWithExactlyPathModeAndPortAndEndsItOnClose) {
    ASSERT_EQ(launch(false), RAKO_STATUS_SUCCESS);
    ASSERT_TRUE(eventually([&] { return count("client") == 2 + kReadinessConnects; })) << "the launch connects twice";
    std::string expected = std::string("args [") + RAKO_TEST_IDE_PROGRAM + "] [-j1] [-s" + std::to_string(port) + "]";
    EXPECT_EQ(lines().at(0), expected);
    uint32_t pid = last_pid();
    ASSERT_NE(pid, 0u);

    ASSERT_EQ(RAKO_CloseConnection(handle, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(count("code 0x0009"), 1u) << "a launched IDE is asked to exit";
    EXPECT_FALSE(process_exists(pid)) << "and ended and reaped";
}

TEST_F(LaunchTest, IdeKilledMidSessionIsReportedOnceAndStartedAgain) {
    ASSERT_EQ(launch(true), RAKO_STATUS_SUCCESS);
    ASSERT_TRUE(eventually([&] { return count("client") == 2 + kReadinessConnects; }));
    uint32_t first = last_pid();
    kill_process(first);
    ASSERT_TRUE(eventually([&] { return count("args") == 2 && count("client") >= 3; }, 15000));
    EXPECT_EQ(notes.count(RAKO_CB_DISCONNECTED), 1u);
    EXPECT_NE(last_pid(), first);
    EXPECT_FALSE(process_exists(first)) << "the dead IDE was reaped";
    // The new IDE answers.
    ASSERT_TRUE(eventually([&] {
        auto m = raw_message(GEN_UI_LOCK);
        return RAKO_TxRxRaw(handle, m.get()) == RAKO_STATUS_SUCCESS;
    }, 10000));
}

TEST_F(LaunchTest, IdeAlreadyListeningIsAskedToExitFirst) {
    TestIde old(port);
    ASSERT_EQ(old.port(), port);
    // The old IDE answers GEN_EXIT and then really goes.
    std::thread closer([&] {
        old.wait_received(5, 5000);
        old.stop();
    });
    ASSERT_EQ(launch(false), RAKO_STATUS_SUCCESS);
    closer.join();
    EXPECT_EQ(old.received_codes(), (std::vector<uint32_t>{DBG_STOP_EXECUTION, GEN_CPLX_COMPLETE, DBG_EXIT, GEN_CPLX_COMPLETE, GEN_EXIT}));
    EXPECT_TRUE(eventually([&] { return count("args") == 1; }));
}

}  // namespace
}  // namespace rako::test
