// Failures on purpose: a scenario file names commands and what the IDE does
// instead of (or besides) its usual answer, so that hosts can exercise
// their error paths. One rule a line: COMMAND ACTION [ARGUMENTS]; see
// sim/README.md.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rako::sim {

struct ScenarioRule {
    enum class Action {
        Status,      // answer with this status and text; the command does nothing
        MessageBox,  // a DR_MSGBOX_MSG report with status and text, then the usual answer
        Delay,       // the IDE is busy for delay_ms before it handles the command
        Drop,        // no answer and no effect
        Close,       // the IDE closes the client's stream instead of answering
        VerifyFail,  // the download's verification fails with the text
        Notify,      // a direct notification (code, the text as data) ahead of the answer
    };
    Action action = Action::Status;
    uint32_t status = 0;  // Status, MessageBox; for Notify the notification's code
    int delay_ms = 0;
    std::string text;
};

class Scenario {
  public:
    // The rules of a scenario text, or nullopt with "line N: reason".
    static std::optional<Scenario> Parse(std::string_view text, std::string& error);
    // Rules for a command code, in the order the file gives them.
    std::span<const ScenarioRule> RulesFor(uint32_t code) const;
    bool Empty() const { return rules_.empty(); }

  private:
    std::map<uint32_t, std::vector<ScenarioRule>> rules_;
};

// The scenario in a file, or nullopt with the file and the reason in error.
std::optional<Scenario> load_scenario(const std::filesystem::path& path, std::string& error);

}  // namespace rako::sim
