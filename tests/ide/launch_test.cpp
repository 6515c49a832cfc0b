// Launching the IDE: the command line, the two connects, GEN_EXIT on close,
// the process ended, and the restart after the IDE dies; IDEs that refuse a
// connect, start slowly or ignore GEN_EXIT.
#include <chrono>
#include <cstdlib>
#include <future>
#include <sstream>
#include <string>

#include "ide_fixture.h"
#include "platform/platform.h"
#include "process_tools.h"
#include "short_timeouts.h"

namespace rako::test {
namespace {

// Readiness of the test IDE is a connection it accepts: on POSIX always, and
// on Windows because it is a console program, for which WaitForInputIdle
// cannot wait.
constexpr size_t kReadinessConnects = 1;

using Clock = std::chrono::steady_clock;

// Far below the fixed waits a close or a restart could otherwise sit out
// (4000 ms for the process, 10000 ms for readiness).
constexpr auto kPromptly = std::chrono::milliseconds(2500);

int free_port() {
    server::Listener l(0);
    return l.Port();
}

// The running test's name, as a file name.
std::string tag() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

class LaunchTest : public IdeTest {
  protected:
    void SetUp() override {
        IdeTest::SetUp();
        ide_.Stop();  // the in-process IDE is not used here
        port_ = free_port();
    }

    std::vector<std::string> Lines() { return record_.Lines(); }
    size_t Count(const std::string& prefix) {
        size_t n = 0;
        for (auto& l : Lines()) n += l.rfind(prefix, 0) == 0;
        return n;
    }
    uint32_t LastPid() {
        std::vector<uint32_t> pids = record_.Pids();
        return pids.empty() ? 0 : pids.back();
    }
    int32_t Launch(bool with_callback) {
        if (with_callback) Notifications::current = &notes_;
        int32_t p = port_;
        return RAKO_OpenConnection(nullptr, &handle_, &p, RAKO_TEST_IDE_PROGRAM, 1,
                                   with_callback ? &Notifications::Callback : nullptr, 0, nullptr, 0, nullptr);
    }

    // Kills the first IDE and waits until the library has started the next.
    void KillFirstAndAwaitRestart() {
        ASSERT_TRUE(eventually([&] { return record_.Pids().size() == 1; }));
        kill_process(LastPid());
        ASSERT_TRUE(eventually([&] { return Count("args") == 2; }, 15000));
        ASSERT_TRUE(eventually([&] { return notes_.Count(RAKO_CB_DISCONNECTED) == 1; }));
    }
    // Closes, counting the GEN_EXIT attempts the close makes (its trace line).
    static void RAKO_CALL Log(const char* text, int32_t) {
        if (std::string(text).find("[T->]") != std::string::npos &&
            std::string(text).find("GEN_EXIT") != std::string::npos)
            ++exit_attempts;
    }
    static inline std::atomic<int> exit_attempts{0};

    LaunchRecord record_{tag()};
    int port_ = 0;
};

TEST_F(LaunchTest, StartsTheIdeWithExactlyPathModeAndPortAndEndsItOnClose) {
    ASSERT_EQ(Launch(false), RAKO_STATUS_SUCCESS);
    ASSERT_TRUE(eventually([&] { return Count("client") == 2 + kReadinessConnects; })) << "the launch connects twice";
    std::string expected = std::string("args [") + RAKO_TEST_IDE_PROGRAM + "] [-j1] [-s" + std::to_string(port_) + "]";
    EXPECT_EQ(Lines().at(0), expected);
    uint32_t pid = LastPid();
    ASSERT_NE(pid, 0u);

    ASSERT_EQ(RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(Count("code 0x0009"), 1u) << "a launched IDE is asked to exit";
    EXPECT_FALSE(process_exists(pid)) << "and ended and reaped";
}

TEST_F(LaunchTest, IdeKilledMidSessionIsReportedOnceAndStartedAgain) {
    ASSERT_EQ(Launch(true), RAKO_STATUS_SUCCESS);
    ASSERT_TRUE(eventually([&] { return Count("client") == 2 + kReadinessConnects; }));
    uint32_t first = LastPid();
    kill_process(first);
    ASSERT_TRUE(eventually([&] { return Count("args") == 2 && Count("client") >= 3; }, 15000));
    EXPECT_EQ(notes_.Count(RAKO_CB_DISCONNECTED), 1u);
    EXPECT_NE(LastPid(), first);
    EXPECT_FALSE(process_exists(first)) << "the dead IDE was reaped";
    // The new IDE answers.
    ASSERT_TRUE(eventually(
        [&] {
            auto m = raw_message(GEN_UI_LOCK);
            return RAKO_TxRxRaw(handle_, m.get()) == RAKO_STATUS_SUCCESS;
        },
        10000));
}

TEST_F(LaunchTest, IdeThatAnswersGenExitButStaysIsEndedAfterTheFullWaits) {
    ScopedEnvironment stays("RAKO_TEST_IDE_STAYS", "1");
    ASSERT_EQ(Launch(false), RAKO_STATUS_SUCCESS);
    ASSERT_TRUE(eventually([&] { return Count("client") == 2 + kReadinessConnects; }));
    uint32_t pid = LastPid();
    ShortTimeouts short_timeouts;
    auto start = Clock::now();
    ASSERT_EQ(RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_GE(Clock::now() - start, short_timeouts.Scaled(4900)) << "1000 ms for the stream, 4000 for the process";
    EXPECT_EQ(Count("code 0x0009"), 1u);
    EXPECT_FALSE(process_exists(pid)) << "ended by force";
}

TEST_F(LaunchTest, CloseOfAnIdeThatExitsOnGenExitWaitsOnlyForItToGo) {
    ASSERT_EQ(Launch(false), RAKO_STATUS_SUCCESS);
    ASSERT_TRUE(eventually([&] { return Count("client") == 2 + kReadinessConnects; }));
    uint32_t pid = LastPid();
    auto start = Clock::now();
    ASSERT_EQ(RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_LT(Clock::now() - start, kPromptly);
    EXPECT_EQ(Count("code 0x0009"), 1u);
    EXPECT_FALSE(process_exists(pid));
}

// A restart whose IDE refuses a connect: the launch's own (the new IDE
// takes only the readiness probe) or the one after it. A connect the
// system queued before the IDE stopped listening is reset instead of
// refused: a stream the restart made that ends before it brought anything
// is a failed restart all the same.
struct RefusedRestart {
    const char* name;
    int later_accepts;
};

void PrintTo(const RefusedRestart& c, std::ostream* os) { *os << c.name; }

class RestartRefused : public LaunchTest, public ::testing::WithParamInterface<RefusedRestart> {};

TEST_P(RestartRefused, LeavesTheConnectionLostWithOneRestartAndOneReport) {
    ScopedEnvironment refuses("RAKO_TEST_IDE_ACCEPTS",
                              std::to_string(2 + kReadinessConnects) + "," + std::to_string(GetParam().later_accepts));
    exit_attempts = 0;
    Notifications::current = &notes_;
    int32_t p = port_;
    ASSERT_EQ(RAKO_OpenConnection(nullptr, &handle_, &p, RAKO_TEST_IDE_PROGRAM, 0, &Notifications::Callback, 0, nullptr,
                                  0, &LaunchTest::Log),
              RAKO_STATUS_SUCCESS);
    KillFirstAndAwaitRestart();
    // The command waits for the restart to end, then fails at once.
    auto start = Clock::now();
    EXPECT_EQ(RAKO_GEN_UI_LOCK(handle_), RAKO_STATUS_FAILED);
    EXPECT_EQ(GetLastError(), (LastError{GEN_UI_LOCK, DR_STATUS_FAILED, "RAKO Internal Error\n"}));
    EXPECT_LT(Clock::now() - start, kPromptly);

    const uint32_t second = LastPid();
    start = Clock::now();
    ASSERT_EQ(RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_LT(Clock::now() - start, kPromptly) << "nothing to ask to exit, nothing to wait for";
    handle_ = -1;
    EXPECT_EQ(exit_attempts, 0) << "a lost connection is not asked to exit";
    EXPECT_EQ(Count("args"), 2u) << "exactly one restart";
    EXPECT_EQ(notes_.Count(RAKO_CB_DISCONNECTED), 1u);
    EXPECT_FALSE(process_exists(second)) << "the restarted IDE is ended with the connection";
}

INSTANTIATE_TEST_SUITE_P(Table, RestartRefused,
                         ::testing::Values(RefusedRestart{"launch_connect_refused", int(kReadinessConnects)},
                                           RefusedRestart{"second_connect_refused", int(kReadinessConnects) + 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A close or shut-down while the restart waits for the new IDE to listen.
class CloseDuringRestart : public LaunchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CloseDuringRestart, EndsTheReadinessWaitAndTheNewIde) {
    const bool uninit = GetParam();
    ScopedEnvironment slow("RAKO_TEST_IDE_LATER_START_MS", "8000");
    ASSERT_EQ(Launch(true), RAKO_STATUS_SUCCESS);
    KillFirstAndAwaitRestart();
    const uint32_t second = LastPid();
    auto start = Clock::now();
    EXPECT_EQ(uninit ? RAKO_UnInit() : RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_LT(Clock::now() - start, kPromptly);
    handle_ = -1;
    EXPECT_FALSE(process_exists(second)) << "the IDE the restart started is ended";
    EXPECT_EQ(Count("args"), 2u);
    EXPECT_EQ(notes_.Count(RAKO_CB_DISCONNECTED), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, CloseDuringRestart, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "uninit" : "close"); });

TEST_F(LaunchTest, QuietRestartedIdeThatDiesIsReportedAndStartedAgain) {
    ASSERT_EQ(Launch(true), RAKO_STATUS_SUCCESS);
    KillFirstAndAwaitRestart();
    ASSERT_TRUE(eventually([&] { return record_.Pids().size() == 2; }));
    // The restarted IDE works but has nothing to say; it dies later.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    kill_process(LastPid());
    ASSERT_TRUE(eventually([&] { return notes_.Count(RAKO_CB_DISCONNECTED) == 2; }, 5000))
        << "the loss went unreported";
    ASSERT_TRUE(eventually([&] { return Count("args") == 3; }, 15000)) << "no restart after the second loss";
    EXPECT_TRUE(eventually([&] { return RAKO_GEN_UI_LOCK(handle_) == RAKO_STATUS_SUCCESS; }));
}

TEST_F(LaunchTest, ShutDownsFromSeveralThreadsWhileCommandsRunEndTheIdeOnce) {
    ASSERT_EQ(Launch(false), RAKO_STATUS_SUCCESS);
    ASSERT_TRUE(eventually([&] { return record_.Pids().size() == 1; }));
    const uint32_t ide_pid = LastPid();
    const int32_t h = handle_;
    std::atomic<bool> stop{false};
    std::vector<std::thread> commanders;
    for (int i = 0; i < 3; ++i) {
        commanders.emplace_back([&, h] {
            while (!stop && RAKO_GEN_UI_LOCK(h) == RAKO_STATUS_SUCCESS) {
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::future<int32_t>> closers;
    for (int i = 0; i < 3; ++i) closers.push_back(std::async(std::launch::async, [] { return RAKO_UnInit(); }));
    for (auto& c : closers) EXPECT_EQ(c.get(), RAKO_STATUS_SUCCESS);
    stop = true;
    for (auto& t : commanders) t.join();
    handle_ = -1;
    EXPECT_FALSE(process_exists(ide_pid)) << "the launched IDE is ended and reaped";
    EXPECT_EQ(Count("args"), 1u);
}

TEST_F(LaunchTest, PortHeldByAProgramIgnoringGenExitFailsTheOpen) {
    TestIde squatter(port_);  // answers GEN_EXIT and stays
    ASSERT_EQ(squatter.Port(), port_);
    ShortTimeouts short_timeouts;  // the open waits out the exit grace
    auto start = Clock::now();
    EXPECT_EQ(Launch(false), RAKO_STATUS_FAILED);
    EXPECT_EQ(handle_, -1);
    EXPECT_LT(Clock::now() - start, kPromptly);
    EXPECT_EQ(Count("args"), 0u) << "an IDE launched now could not listen";
    uint32_t major = 0, minor = 0;
    EXPECT_EQ(RAKO_GEN_DRWIRE_VERSION(0, &major, &minor), RAKO_STATUS_FAILED) << "no connection to the squatter";
}

TEST_F(LaunchTest, IdeAlreadyListeningIsAskedToExitFirst) {
    TestIde old(port_);
    ASSERT_EQ(old.Port(), port_);
    // The old IDE answers GEN_EXIT and then really goes.
    std::thread closer([&] {
        old.WaitReceived(5, 5000);
        old.Stop();
    });
    ASSERT_EQ(Launch(false), RAKO_STATUS_SUCCESS);
    closer.join();
    EXPECT_EQ(old.ReceivedCodes(),
              (std::vector<uint32_t>{DBG_STOP_EXECUTION, GEN_CPLX_COMPLETE, DBG_EXIT, GEN_CPLX_COMPLETE, GEN_EXIT}));
    EXPECT_TRUE(eventually([&] { return Count("args") == 1; }));
}

}  // namespace
}  // namespace rako::test
