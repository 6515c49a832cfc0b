// Launching, watching and ending programs with the Windows layer: the exact
// command line, readiness of console and GUI programs, and the end with exit
// code 0.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace {

namespace pf = rako::platform;

std::string temp_dir() {
    char dir[MAX_PATH];
    DWORD n = ::GetTempPathA(sizeof dir, dir);
    return n > 0 && n < sizeof dir ? std::string(dir, n) : std::string(".\\");
}

std::string unique_name(const char* what) {
    return std::string(what) + "_" + std::to_string(::GetCurrentProcessId()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

int unused_port() {
    pf::Socket l = pf::listen_loopback(0);
    int port = pf::local_port(l);
    pf::close_socket(l);
    return port;
}

bool still_running(const pf::Process& p) {
    return ::WaitForSingleObject(reinterpret_cast<HANDLE>(p.handle), 0) == WAIT_TIMEOUT;
}

class Launch : public ::testing::Test {
  protected:
    void SetUp() override {
        record_ = temp_dir() + unique_name("rako_child_record");
        ::DeleteFileA(record_.c_str());
        ASSERT_TRUE(::SetEnvironmentVariableA("RAKO_CHILD_RECORD", record_.c_str()));
        port_ = unused_port();
        ASSERT_GT(port_, 0);
    }
    void TearDown() override {
        pf::end_process(process_);
        ::DeleteFileA(record_.c_str());
    }

    // The child's command line as it recorded it; empty if it never did.
    std::string Recorded() {
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(record_, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            if (!text.str().empty()) return text.str();
            ::Sleep(10);
        }
        return {};
    }

    bool Start(const std::string& path, int behaviour) { return pf::start_ide(path, behaviour, port_, process_); }

    std::string record_;
    int port_ = 0;
    pf::Process process_;
    const std::atomic<bool> no_cancel_{false};
};

TEST_F(Launch, ProgramGetsExactlyTheQuotedPathModeAndPort) {
    // A folder name with spaces: only the quotes keep the path one argument.
    const std::string dir = temp_dir() + unique_name("rako child dir");
    const std::string path = dir + "\\child program.exe";
    ASSERT_TRUE(::CreateDirectoryA(dir.c_str(), nullptr));
    ASSERT_TRUE(::CopyFileA(RAKO_CONSOLE_CHILD, path.c_str(), FALSE));
    ASSERT_TRUE(Start(path, 2));
    EXPECT_NE(process_.id, 0u);
    EXPECT_NE(process_.thread, 0);
    EXPECT_EQ(Recorded(), "\"" + path + "\" -j2 -s" + std::to_string(port_));
    pf::end_process(process_);
    ::DeleteFileA(path.c_str());
    ::RemoveDirectoryA(dir.c_str());
}

// WaitForInputIdle fails at once for a console program; readiness is then a
// connection that the program accepts on its port.
TEST_F(Launch, ConsoleProgramIsReadyOnceItAcceptsOnItsPort) {
    ASSERT_TRUE(Start(RAKO_CONSOLE_CHILD, 0));
    const uint32_t begin = pf::tick_ms();
    ASSERT_TRUE(pf::wait_ide_ready(process_, port_, 10000, no_cancel_));
    EXPECT_GE(pf::tick_ms() - begin, 150u) << "the child listens only after 200 ms";
    pf::Socket s = pf::connect_loopback(port_);
    EXPECT_NE(s, pf::kNoSocket);
    pf::close_socket(s);
}

TEST_F(Launch, ReadinessFailsAtOnceWhenTheProgramEnds) {
    ASSERT_TRUE(Start(RAKO_CONSOLE_CHILD, 1));
    const uint32_t begin = pf::tick_ms();
    EXPECT_FALSE(pf::wait_ide_ready(process_, port_, 10000, no_cancel_));
    EXPECT_LT(pf::tick_ms() - begin, 5000u);
    // Ending a program that has ended already is harmless.
    pf::end_process(process_);
    EXPECT_FALSE(process_.Running());
}

// Under Wine a connect to a port nobody listens on fails at once, as on
// Linux; Windows retries the refused loopback connect for about a second or
// two, so there each probe takes that long and the wait can end that much
// after its time-out. Only the lower bound holds on both.
TEST_F(Launch, ReadinessFailsAfterTheTimeOutAndTheProgramKeepsRunning) {
    ASSERT_TRUE(Start(RAKO_CONSOLE_CHILD, 2));
    const uint32_t begin = pf::tick_ms();
    EXPECT_FALSE(pf::wait_ide_ready(process_, port_, 300, no_cancel_));
    EXPECT_GE(pf::tick_ms() - begin, 300u);
    EXPECT_TRUE(still_running(process_));
}

TEST_F(Launch, CancelEndsTheReadinessWaitAtOnce) {
    ASSERT_TRUE(Start(RAKO_CONSOLE_CHILD, 2));
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        ::Sleep(100);
        cancel = true;
    });
    const uint32_t begin = pf::tick_ms();
    EXPECT_FALSE(pf::wait_ide_ready(process_, port_, 10000, cancel));
    EXPECT_LT(pf::tick_ms() - begin, 5000u);
    canceller.join();
    EXPECT_TRUE(still_running(process_));
}

TEST_F(Launch, EndWaitReturnsOnceTheProgramEndsAndGivesUpOnOneThatStays) {
    ASSERT_TRUE(Start(RAKO_CONSOLE_CHILD, 1));
    EXPECT_TRUE(pf::wait_process_end(process_, 4000));
    pf::end_process(process_);
    ASSERT_TRUE(Start(RAKO_CONSOLE_CHILD, 2));
    const uint32_t begin = pf::tick_ms();
    EXPECT_FALSE(pf::wait_process_end(process_, 200));
    EXPECT_GE(pf::tick_ms() - begin, 190u);
    EXPECT_TRUE(still_running(process_));
}

// The real IDE is a GUI program: idle for input counts as ready, whether or
// not it listens yet.
TEST_F(Launch, GuiProgramIsReadyWhenIdleForInput) {
    ASSERT_TRUE(Start(RAKO_GUI_CHILD, 0));
    EXPECT_TRUE(pf::wait_ide_ready(process_, port_, 10000, no_cancel_));
    EXPECT_EQ(pf::connect_loopback(port_), pf::kNoSocket) << "nothing listens";
}

TEST_F(Launch, EndingUsesExitCodeZeroAndClearsTheRecord) {
    ASSERT_TRUE(Start(RAKO_CONSOLE_CHILD, 2));
    HANDLE watch = nullptr;
    ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), reinterpret_cast<HANDLE>(process_.handle),
                                  ::GetCurrentProcess(), &watch, SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                  0));
    pf::end_process(process_);
    EXPECT_EQ(process_.handle, 0);
    EXPECT_EQ(process_.thread, 0);
    EXPECT_FALSE(process_.Running());
    EXPECT_EQ(::WaitForSingleObject(watch, 0), WAIT_OBJECT_0) << "ended by the time end_process returns";
    DWORD code = 99;
    EXPECT_TRUE(::GetExitCodeProcess(watch, &code));
    EXPECT_EQ(code, 0u);
    ::CloseHandle(watch);
}

TEST(StartIde, RefusesWhatCannotBeLaunched) {
    const std::string cases[] = {
        "", "C:\\rako-no-such-folder\\ide.exe",
        temp_dir(),                                    // a folder
        std::string(RAKO_CONSOLE_CHILD) + "\" -x \"",  // a quote would split the path
    };
    for (const std::string& path : cases) {
        pf::Process p;
        p.id = 5;
        EXPECT_FALSE(pf::start_ide(path, 0, 5101, p)) << path;
        EXPECT_FALSE(p.Running()) << path;
        EXPECT_EQ(p.handle, 0) << path;
    }
}

}  // namespace
