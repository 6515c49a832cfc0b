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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "unit/port_helpers.h"

namespace {

namespace fs = std::filesystem;
namespace pf = rako::platform;

// The live processes of a process group (zombies aside), from /proc.
std::vector<pid_t> live_members(pid_t group) {
    std::vector<pid_t> found;
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // Fields after the command, which is in parentheses: state, ppid, pgrp.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        char state = 0;
        long ppid = 0, pgrp = 0;
        if (rest >> state >> ppid >> pgrp && pgrp == group && state != 'Z') found.push_back(pid_t(std::stol(name)));
    }
    return found;
}

// The signals a process ignores (the SigIgn mask of /proc/PID/status).
unsigned long long ignored_signals(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigIgn:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    return ~0ull;
}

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

    std::vector<std::string> ReportLines(const std::string& prefix) {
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
    ASSERT_FALSE(::fcntl(leaked, F_GETFD) & FD_CLOEXEC);
    // Of 0, 1 and 2 the IDE shares those this process has (a test runner
    // may start us without standard input).
    std::vector<std::string> standard;
    for (int fd = 0; fd < 3; ++fd)
        if (::fcntl(fd, F_GETFD) != -1) standard.push_back(std::to_string(fd));

    ASSERT_TRUE(pf::start_ide(ide_.string(), 1, port_, process_));
    EXPECT_TRUE(process_.Running());
    EXPECT_TRUE(pf::wait_ide_ready(process_, port_, 10000, no_cancel_));
    ::close(leaked);

    const std::vector<std::string> args = {ide_.string(), "-j1", "-s" + std::to_string(port_)};
    EXPECT_EQ(ReportLines("arg "), args);
    EXPECT_EQ(ReportLines("fd "), standard);
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(ProcessTest, EndProcessKillsAndReapsTheIde) {
    ASSERT_TRUE(pf::start_ide(ide_.string(), 0, port_, process_));
    ASSERT_TRUE(pf::wait_ide_ready(process_, port_, 10000, no_cancel_));
    const pid_t pid = static_cast<pid_t>(process_.handle);
    pf::end_process(process_);
    EXPECT_FALSE(process_.Running());
    EXPECT_EQ(process_.handle, 0);
    // Reaped: no zombie is left under this pid.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(rako::platform::connect_loopback(port_), pf::kNoSocket);
}

TEST_F(ProcessTest, ExitedIdeFailsTheWaitEarlyAndIsMarkedReaped) {
    ::setenv("RAKO_IDE_STUB_EXIT", "3", 1);
    ASSERT_TRUE(pf::start_ide(ide_.string(), 0, port_, process_));
    const pid_t pid = static_cast<pid_t>(process_.handle);
    const uint32_t start = pf::tick_ms();
    EXPECT_FALSE(pf::wait_ide_ready(process_, port_, 10000, no_cancel_));
    EXPECT_LT(pf::tick_ms() - start, 5000u);  // did not sit out the time-out
    // Still recorded, but its id is no longer ours to signal.
    EXPECT_TRUE(process_.Running());
    EXPECT_EQ(process_.handle, 0);
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    pf::end_process(process_);
    EXPECT_FALSE(process_.Running());
}

TEST_F(ProcessTest, IdeThatNeverListensTimesOutAndKeepsRunning) {
    ::setenv("RAKO_IDE_STUB_SILENT", "1", 1);
    ASSERT_TRUE(pf::start_ide(ide_.string(), 0, port_, process_));
    EXPECT_FALSE(pf::wait_ide_ready(process_, port_, 200, no_cancel_));
    ASSERT_GT(process_.handle, 0);
    EXPECT_EQ(::kill(static_cast<pid_t>(process_.handle), 0), 0);
    pf::end_process(process_);
    EXPECT_FALSE(process_.Running());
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

TEST_F(ProcessTest, IdeStartsWithDefaultSignalsInAGroupOfItsOwn) {
    // What a host ignores (a command-line host ignores SIGPIPE, a shell's
    // background job SIGINT) must not make the IDE deaf to them.
    struct sigaction ignore {
    }, old_int{}, old_term{}, old_pipe{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGTERM, &ignore, &old_term);
    ::sigaction(SIGPIPE, &ignore, &old_pipe);
    const bool started = pf::start_ide(ide_.string(), 0, port_, process_);
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGTERM, &old_term, nullptr);
    ::sigaction(SIGPIPE, &old_pipe, nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(pf::wait_ide_ready(process_, port_, 10000, no_cancel_));
    const pid_t pid = static_cast<pid_t>(process_.handle);
    EXPECT_EQ(ignored_signals(pid) & ((1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1)) | (1ull << (SIGPIPE - 1))), 0u);
    EXPECT_EQ(::getpgid(pid), pid);
    EXPECT_NE(::getpgid(pid), ::getpgrp());
}

TEST_F(ProcessTest, IdeBehindAWrapperScriptIsEndedWithIt) {
    // The wrapper waits for the real IDE, as wrapper scripts do.
    const fs::path wrapper = dir_ / "wrapper.sh", plain = dir_ / "ide";
    fs::copy_file(ide_, plain);
    std::ofstream(wrapper) << "#!/bin/sh\n'" << plain.string() << "' \"$@\"\n";
    fs::permissions(wrapper, fs::perms::owner_all);
    ASSERT_TRUE(pf::start_ide(wrapper.string(), 0, port_, process_));
    ASSERT_TRUE(pf::wait_ide_ready(process_, port_, 10000, no_cancel_));
    const pid_t group = static_cast<pid_t>(process_.handle);
    EXPECT_EQ(live_members(group).size(), 2u) << "the shell and the IDE it started";
    pf::end_process(process_);
    // The orphaned IDE is reaped by the system a moment after the kill.
    for (int i = 0; i < 200 && !live_members(group).empty(); ++i) pf::sleep_ms(10);
    EXPECT_TRUE(live_members(group).empty());
    EXPECT_EQ(rako::platform::connect_loopback(port_), pf::kNoSocket);
}

TEST_F(ProcessTest, MissingProgramIsNotStarted) {
    EXPECT_FALSE(pf::start_ide((dir_ / "no-such-ide").string(), 0, port_, process_));
    EXPECT_FALSE(process_.Running());
    EXPECT_FALSE(pf::start_ide("", 0, port_, process_));
    EXPECT_FALSE(pf::wait_ide_ready(process_, port_, 10, no_cancel_));
    pf::end_process(process_);  // nothing recorded: harmless
    EXPECT_FALSE(process_.Running());
}

}  // namespace
