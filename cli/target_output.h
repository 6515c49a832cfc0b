// What the target writes to its serial channels while it runs, streamed
// line by line as results ("output"), as a run on a probe shows it.
#pragma once

#include <array>
#include <string>

namespace rako::cli {

class Session;

class TargetOutput {
public:
    explicit TargetOutput(Session& s) : session_(s) {}
    // Reads what the channels hold and prints the lines it completes.
    void poll();
    // poll, then prints what is left of an unfinished line.
    void finish();

private:
    static constexpr int kChannels = 4;
    void read_channel(int channel);
    void print(int channel, const std::string& line);

    Session& session_;
    std::array<std::string, kChannels> pending_;
    std::array<bool, kChannels> refused_{};  // the IDE refused reading it: not asked again
};

}  // namespace rako::cli
