// Launching, watching and ending the IDE process (POSIX): exact arguments,
// no shell, no inherited descriptors, early exit and time-out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "unit/port_helpers.h"

namespace {

namespace fs = std::filesystem;
namespace pf = rako::platform;

// A private folder with a copy of the stub under an awkward name, and the
// stub's report file.
class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Pid and test name keep parallel runs apart; remove_all clears what an earlier run with
        // the same pid left.
        dir_ = fs::temp_directory_path() / ("rako-process-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Spaces, quotes and shell syntax: only a launch without a shell
        // gets this path through unchanged.
        ide_ = dir_ / "ide stub 'q' $(touch pwned);x";
        fs::copy_file(RAKO_IDE_STUB_PROGRAM, ide_);
        fs::permissions(ide_, fs::perms::owner_all);
        report_ = dir_ / "report";
        ::setenv("RAKO_IDE_STUB_REPORT", report_.c_str(), 1);
        port_ = rako::test::unused_port();
    }
    void TearDown() override {
        // Some tests leave a stub running, so it is ended here before its folder goes. The
        // variables are set in this process and would otherwise steer the stub of the next test.
        pf::end_process(process_);
        for (const char* v : {"RAKO_IDE_STUB_REPORT", "RAKO_IDE_STUB_EXIT", "RAKO_IDE_STUB_SILENT"}) ::unsetenv(v);
        fs::remove_all(dir_);
    }

    // Returns the rest of each report line that starts with the prefix, in file order; without a
    // report the list is empty.
    std::vector<std::string> report_lines(const std::string& prefix) {
        std::vector<std::string> out;
        std::ifstream in(report_);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
        return out;
    }

    fs::path dir_, ide_, report_;
    int port_ = 0;
    pf::Process process_;
    // Never set, for waits that are not meant to be cancelled.
    const std::atomic<bool> no_cancel_{false};
};

TEST_F(ProcessTest, IdeGetsExactlyItsThreeArgumentsAndOnlyTheStandardDescriptors) {
    // A descriptor the host left inheritable must still not reach the IDE.
    const int leaked = ::fcntl(2, F_DUPFD, 3);
    ASSERT_GE(leaked, 3);
    // F_DUPFD gives a copy without close-on-exec. If the flag were set, exec itself would drop the
    // descriptor and the check below would prove nothing.
    ASSERT_FALSE(::fcntl(leaked, F_GETFD) & FD_CLOEXEC);
    // Of 0, 1 and 2 the IDE shares those this process has (a test runner
    // may start us without standard input).
    std::vector<std::string> standard;
    for (int fd = 0; fd < 3; ++fd)
        if (::fcntl(fd, F_GETFD) != -1) standard.push_back(std::to_string(fd));

    ASSERT_TRUE(pf::start_ide(ide_.string(), 1, port_, process_));
    EXPECT_TRUE(process_.running());
    // The stub writes its report before it listens, so a successful wait means the report can be
    // read.
    EXPECT_TRUE(pf::wait_ide_ready(process_, port_, 10000, no_cancel_));
    ::close(leaked);

    const std::vector<std::string> args = {ide_.string(), "-j1", "-s" + std::to_string(port_)};
    EXPECT_EQ(report_lines("arg "), args);
    EXPECT_EQ(report_lines("fd "), standard);
    // A shell would have run the $(touch pwned) in the program's name and left this file behind.
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(ProcessTest, EndProcessKillsAndReapsTheIde) {
    ASSERT_TRUE(pf::start_ide(ide_.string(), 0, port_, process_));
    ASSERT_TRUE(pf::wait_ide_ready(process_, port_, 10000, no_cancel_));
    // Taken now because end_process sets the handle to 0.
    const pid_t pid = static_cast<pid_t>(process_.handle);
    pf::end_process(process_);
    EXPECT_FALSE(process_.running());
    EXPECT_EQ(process_.handle, 0);
    // Reaped: no zombie is left under this pid.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // With the process gone, nothing may be listening on its port any more.
    EXPECT_EQ(rako::platform::connect_loopback(port_), pf::kNoSocket);
}

TEST_F(ProcessTest, ExitedIdeFailsTheWaitEarlyAndIsMarkedReaped) {
    ::setenv("RAKO_IDE_STUB_EXIT", "3", 1);
    ASSERT_TRUE(pf::start_ide(ide_.string(), 0, port_, process_));
    const pid_t pid = static_cast<pid_t>(process_.handle);
    const uint32_t start = pf::tick_ms();
    // The wait itself reaps the exited stub and zeroes the handle, while running() stays true
    // until end_process; so running() alone does not mean the process is alive.
    EXPECT_FALSE(pf::wait_ide_ready(process_, port_, 10000, no_cancel_));
    EXPECT_LT(pf::tick_ms() - start, 5000u);  // did not sit out the time-out
    // Still recorded, but its id is no longer ours to signal.
    EXPECT_TRUE(process_.running());
    EXPECT_EQ(process_.handle, 0);
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    // end_process has to accept a handle of 0 here; passed to kill, 0 would signal the caller's
    // whole process group.
    pf::end_process(process_);
    EXPECT_FALSE(process_.running());
}

TEST_F(ProcessTest, IdeThatNeverListensTimesOutAndKeepsRunning) {
    ::setenv("RAKO_IDE_STUB_SILENT", "1", 1);
    ASSERT_TRUE(pf::start_ide(ide_.string(), 0, port_, process_));
    EXPECT_FALSE(pf::wait_ide_ready(process_, port_, 200, no_cancel_));
    // Must stop the test if it fails: kill with pid 0 addresses this process's own group and would
    // succeed. Signal 0 sends nothing and only tests that the process exists.
    ASSERT_GT(process_.handle, 0);
    EXPECT_EQ(::kill(static_cast<pid_t>(process_.handle), 0), 0);
    pf::end_process(process_);
    EXPECT_FALSE(process_.running());
}

TEST_F(ProcessTest, CancelEndsTheReadinessWaitAtOnce) {
    ::setenv("RAKO_IDE_STUB_SILENT", "1", 1);
    ASSERT_TRUE(pf::start_ide(ide_.string(), 0, port_, process_));
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        pf::sleep_ms(100);
        cancel = true;
    });
    const uint32_t start = pf::tick_ms();
    // Only EXPECT is used between starting the thread and join: an ASSERT returning early would
    // destroy a joinable thread, which calls std::terminate.
    EXPECT_FALSE(pf::wait_ide_ready(process_, port_, 10000, cancel));
    EXPECT_LT(pf::tick_ms() - start, 2000u);
    canceller.join();
    EXPECT_EQ(::kill(static_cast<pid_t>(process_.handle), 0), 0) << "the process is left to the caller";
}

TEST_F(ProcessTest, EndWaitReturnsOnceTheIdeExitsAndGivesUpOnOneThatStays) {
    ::setenv("RAKO_IDE_STUB_EXIT", "0", 1);
    ASSERT_TRUE(pf::start_ide(ide_.string(), 0, port_, process_));
    uint32_t start = pf::tick_ms();
    EXPECT_TRUE(pf::wait_process_end(process_, 4000));
    EXPECT_LT(pf::tick_ms() - start, 2000u);
    EXPECT_EQ(process_.handle, 0) << "reaped";
    // Clears the record so that process_ can hold the second stub.
    pf::end_process(process_);

    ::unsetenv("RAKO_IDE_STUB_EXIT");
    ::setenv("RAKO_IDE_STUB_SILENT", "1", 1);
    // The exit variable had to be unset first, since the stub looks at it before the silent one.
    ASSERT_TRUE(pf::start_ide(ide_.string(), 0, port_, process_));
    start = pf::tick_ms();
    EXPECT_FALSE(pf::wait_process_end(process_, 200));
    EXPECT_GE(pf::tick_ms() - start, 200u);
    EXPECT_EQ(::kill(static_cast<pid_t>(process_.handle), 0), 0);
}

TEST_F(ProcessTest, MissingProgramIsNotStarted) {
    EXPECT_FALSE(pf::start_ide((dir_ / "no-such-ide").string(), 0, port_, process_));
    EXPECT_FALSE(process_.running());
    EXPECT_FALSE(pf::start_ide("", 0, port_, process_));
    // With no process recorded the wait has nothing to watch and must fail.
    EXPECT_FALSE(pf::wait_ide_ready(process_, port_, 10, no_cancel_));
    pf::end_process(process_);  // nothing recorded: harmless
    EXPECT_FALSE(process_.running());
}

}  // namespace
