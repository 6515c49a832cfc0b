// Process helpers for the launch tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rako::test {

uint32_t own_process_id();
// True while a process with this id exists and has not been reaped.
bool process_exists(uint32_t pid);
// Ends a process abruptly, as a crash would.
void kill_process(uint32_t pid);
// A running process whose command line holds every one of the given
// arguments, or 0 (also where processes cannot be listed).
uint32_t find_process_with_args(const std::vector<std::string>& args);

// A program started directly, never through a shell, with exactly the given
// arguments; the first one is its path.
struct Program {
    intptr_t handle = 0;  // pid on POSIX, process handle on Windows
    uint32_t id = 0;
};
bool start_program(const std::vector<std::string>& args, Program& out);
#ifdef _WIN32
// One argument as the C runtime of the started program splits it again:
// quoted, with quotes and the backslashes before them escaped.
std::string quoted_argument(const std::string& arg);
#endif
// The exit code once the program has ended (-1 when a signal ended it), and
// the program is released; nullopt while it still runs after timeout_ms.
std::optional<int> wait_program(Program& p, int timeout_ms);
// Ends the program if it still runs, and releases it.
void end_program(Program& p);

// An environment variable for the programs this process starts while it
// lives (the test IDE program's faults).
class ScopedEnvironment {
  public:
    ScopedEnvironment(std::string name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::string name_;
};

// The file in which test IDE programs started from now on write what they
// did, one line each (RAKO_TEST_IDE_RECORD): empty at first, its name made
// of tag and this process's id so that parallel tests never share one.
class LaunchRecord {
  public:
    explicit LaunchRecord(const std::string& tag);
    std::vector<std::string> Lines() const;
    // The ids of the programs that wrote to it ("pid N"), oldest first.
    std::vector<uint32_t> Pids() const;
    bool HasLine(const std::string& line) const;

  private:
    std::string path_;
};

}  // namespace rako::test
