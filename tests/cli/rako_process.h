// rako started as a program, with its standard input given and its
// standard output and error caught in files, which can be read while it runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rako::test {

class RakoProcess {
  public:
    // to_pipe (POSIX): standard output goes to a pipe this side reads with
    // read_line and may close, as `rako ... | head` does.
    RakoProcess(const std::vector<std::string>& args, const std::string& input = "", bool to_pipe = false);
    ~RakoProcess();
    RakoProcess(const RakoProcess&) = delete;
    RakoProcess& operator=(const RakoProcess&) = delete;

    bool Started() const { return handle_ != 0; }
    // The exit code, or nullopt when it still runs after timeout_ms.
    std::optional<int> Wait(int timeout_ms);
    std::string Out() const;
    std::string Err() const;
    // Waits until standard output holds text; false after timeout_ms.
    bool WaitForOutput(const std::string& text, int timeout_ms) const;
    // As Ctrl+C does (POSIX).
    void Interrupt() { SendSignal(2); }
    // SIGINT (2), SIGTERM (15) (POSIX).
    void SendSignal(int signal);
    // One line from the pipe (without its line feed); nullopt at its end.
    std::optional<std::string> ReadLine();
    void ClosePipe();

  private:
    std::filesystem::path dir_;
    intptr_t handle_ = 0;
    int pipe_ = -1;  // read end of standard output's pipe
};

struct Ran {
    int exit = -1;  // -1: did not end within the time allowed
    std::string out, err;
    std::vector<std::string> OutLines() const;
};
Ran run_rako(const std::vector<std::string>& args, const std::string& input = "", int timeout_ms = 120000);

}  // namespace rako::test
