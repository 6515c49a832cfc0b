// What the target says while it runs, as a run on a probe shows it: the
// lines it writes to its serial channels ("output") and its agent's
// messages ("agent-message"), streamed as results.
#pragma once

#include <array>
#include <string>

namespace rako::cli {

class Session;
struct AgentMessage;

class TargetOutput {
  public:
    // The agent's messages are kept for it from now on: made before the
    // target starts, it also shows what the agent says on the start.
    explicit TargetOutput(Session& s);
    ~TargetOutput();
    TargetOutput(const TargetOutput&) = delete;
    TargetOutput& operator=(const TargetOutput&) = delete;

    // Reads what the channels hold and prints the lines it completes, then
    // the agent's messages that came meanwhile.
    void Poll();
    // poll, then prints what is left of an unfinished line.
    void Finish();

  private:
    static constexpr int kChannels = 4;
    void ReadChannel(int channel);
    void Print(int channel, const std::string& line);
    void Print(const AgentMessage& message);

    Session& session_;
    std::array<std::string, kChannels> pending_;
    std::array<bool, kChannels> refused_{};  // the IDE refused reading it: not asked again
};

}  // namespace rako::cli
