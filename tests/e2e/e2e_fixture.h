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
    int32_t launch(bool with_callback = false);
    // Starts the simulated IDE with options of its own (the library launches
    // it with -j and -s only) and connects to it.
    int32_t launch_own(const std::vector<std::string>& options);
    // The project copy's .dr2 path and folder.
    std::string project_file() const { return (dir / "blinky.dr2").string(); }
    std::filesystem::path dir;

    int32_t load(const std::string& dr2);
    int32_t add_group(const std::string& group);
    int32_t add_file(const std::string& group, const std::string& file);
    // Writes a source file into the project copy.
    void write_source(const std::string& relative, const std::string& text);
    LastError last_error() { return test::read_last_error(handle); }
    std::string build_output();
    std::vector<std::string> enum_groups();
    std::vector<std::string> enum_files(const std::string& group);
    // Loads, builds and enters the debugger; the stop report of the halt
    // at main is taken off asynchronous queue 0.
    void enter_debugger();
    int32_t create_breakpoint(const std::string& expression, BKRSP& out);
    // Waits for the next stop report on asynchronous queue 0.
    bool wait_for_stop(BPREASON& reason, int timeout_ms = 5000);
    int32_t evaluate(const std::string& expression, TVAL& out);

    int32_t handle = -1;
    int32_t port = 0;
    test::Program own_sim;
};

// Notifications seen by the callback of a session launched with one.
struct Seen {
    int32_t type;
    uint32_t code;
    uint32_t word;
};
std::vector<Seen> seen_notifications();

}  // namespace rako::e2e
