// Sessions against the simulated IDE, launched by the library as a host
// would launch the IDE. Each test works on its own copy of the example
// project, so it can add sources that warn or fail.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "RAKO.h"
#include "last_error.h"
#include "process_tools.h"

namespace rako::e2e {

// Records are packed: their fields are compared by value, never bound to a
// reference that may be misaligned.
template <class T>
T copy_of(T v) {
    return v;
}

using test::LastError;

class SimSession : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Launches the simulated IDE; with_callback records notifications.
    int32_t Launch(bool with_callback = false);
    // Starts the simulated IDE with options of its own (the library launches
    // it with -j and -s only) and connects to it.
    int32_t LaunchOwn(const std::vector<std::string>& options);
    // The project copy's .dr2 path and folder.
    std::string ProjectFile() const { return (dir_ / "blinky.dr2").string(); }
    std::filesystem::path dir_;

    int32_t Load(const std::string& dr2);
    int32_t AddGroup(const std::string& group);
    int32_t AddFile(const std::string& group, const std::string& file);
    // Writes a source file into the project copy.
    void WriteSource(const std::string& relative, const std::string& text);
    LastError GetLastError() { return test::read_last_error(handle_); }
    std::string BuildOutput();
    std::vector<std::string> EnumGroups();
    std::vector<std::string> EnumFiles(const std::string& group);
    // Loads, builds and enters the debugger; the stop report of the halt
    // at main is taken off asynchronous queue 0.
    void EnterDebugger();
    int32_t CreateBreakpoint(const std::string& expression, BKRSP& out);
    // Waits for the next stop report on asynchronous queue 0.
    bool WaitForStop(BPREASON& reason, int timeout_ms = 5000);
    int32_t Evaluate(const std::string& expression, TVAL& out);

    int32_t handle_ = -1;
    int32_t port_ = 0;
    test::Program own_sim_;
};

// Notifications seen by the callback of a session launched with one.
struct Seen {
    int32_t type;
    uint32_t code;
    uint32_t word;
};
std::vector<Seen> seen_notifications();

}  // namespace rako::e2e
