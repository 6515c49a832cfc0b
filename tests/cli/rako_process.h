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
    RakoProcess(const std::vector<std::string>& args, const std::string& input = "");
    ~RakoProcess();
    RakoProcess(const RakoProcess&) = delete;
    RakoProcess& operator=(const RakoProcess&) = delete;

    bool started() const { return handle_ != 0; }
    // The exit code, or nullopt when it still runs after timeout_ms.
    std::optional<int> wait(int timeout_ms);
    std::string out() const;
    std::string err() const;
    // Waits until standard output holds text; false after timeout_ms.
    bool wait_for_output(const std::string& text, int timeout_ms) const;
    // As Ctrl+C does (POSIX).
    void interrupt();

private:
    std::filesystem::path dir_;
    intptr_t handle_ = 0;
};

struct Ran {
    int exit = -1;  // -1: did not end within the time allowed
    std::string out, err;
    std::vector<std::string> out_lines() const;
};
Ran run_rako(const std::vector<std::string>& args, const std::string& input = "", int timeout_ms = 120000);

}  // namespace rako::test
