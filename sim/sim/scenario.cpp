#include "sim/scenario.h"

#include <charconv>

#include "RAKO.h"
#include "protocol/names.h"
#include "sim/text_file.h"

namespace rako::sim {

namespace {

using Action = ScenarioRule::Action;

struct ActionName {
    std::string_view name;
    Action action;
};
constexpr ActionName kActions[] = {
    {"status", Action::Status}, {"msgbox", Action::MessageBox},      {"delay", Action::Delay},   {"drop", Action::Drop},
    {"close", Action::Close},   {"verify-fail", Action::VerifyFail}, {"notify", Action::Notify},
};

// Codes a scenario can name: the commands a client sends, and the
// notifications the IDE sends of its own.
constexpr std::pair<uint32_t, uint32_t> kCommandRanges[] = {{0x0000, 0x000C}, {0x1000, 0x1013}, {0x2000, 0x201F}};
constexpr std::pair<uint32_t, uint32_t> kNotificationRanges[] = {{0x5000, 0x5019}, {0x6000, 0x6001}};
constexpr uint32_t kUnlisted = 0x5003;  // a code no message has

bool parse_number(std::string_view s, uint32_t& out) {
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

std::optional<uint32_t> code_named(std::string_view word, std::span<const std::pair<uint32_t, uint32_t>> ranges) {
    for (auto [first, last] : ranges) {
        for (uint32_t code = first; code <= last; ++code) {
            // Gaps in a range (0x5003) have the name of an unknown code.
            if (word == names::message_name(code) && word != names::message_name(kUnlisted)) return code;
        }
    }
    return std::nullopt;
}

// Any code may be a command the IDE is asked (unknown ones included).
std::optional<uint32_t> command_code(std::string_view word) {
    uint32_t n = 0;
    if (parse_number(word, n)) return n;
    return code_named(word, kCommandRanges);
}

// Only a notification the protocol has: by name, or by a code that names one.
std::optional<uint32_t> notification_code(std::string_view word) {
    uint32_t n = 0;
    if (parse_number(word, n)) return code_named(names::message_name(n), kNotificationRanges);
    return code_named(word, kNotificationRanges);
}

// A DR_STATUS_ name (with or without its prefix) or a number.
std::optional<uint32_t> status_code(std::string_view word) {
    uint32_t n = 0;
    if (parse_number(word, n)) return n;
    for (uint32_t code = 0; code <= DR_STATUS_BUFFER_TOO_SMALL; ++code) {
        // The log names status 0 "OK"; its own name is this.
        std::string_view name = code == DR_STATUS_SUCCESS ? "DR_STATUS_SUCCESS" : names::remote_status_name(code);
        if (word == name || "DR_STATUS_" + std::string(word) == name) return code;
    }
    return std::nullopt;
}

// The next word of s, and s moved past it.
std::string_view next_word(std::string_view& s) {
    s = trim(s);
    size_t end = s.find_first_of(" \t");
    std::string_view w = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view{} : trim(s.substr(end));
    return w;
}

std::optional<ScenarioRule> parse_rule(std::string_view rest, uint32_t command, std::string& why) {
    std::string_view word = next_word(rest);
    const ActionName* a = nullptr;
    for (const auto& k : kActions) {
        if (k.name == word) a = &k;
    }
    if (!a) {
        why = "unknown action '" + std::string(word) + "'";
        return std::nullopt;
    }
    ScenarioRule r;
    r.action = a->action;
    switch (r.action) {
        case Action::Status:
        case Action::MessageBox: {
            std::string_view s = next_word(rest);
            auto status = status_code(s);
            if (!status) {
                why = "expected a status, not '" + std::string(s) + "'";
                return std::nullopt;
            }
            r.status = *status;
            r.text = rest.empty() ? "Failed on purpose by the scenario" : std::string(rest);
            return r;
        }
        case Action::Delay: {
            std::string_view s = next_word(rest);
            uint32_t ms = 0;
            if (!parse_number(s, ms) || ms > 600000 || !rest.empty()) {
                why = "delay takes milliseconds, 0 to 600000";
                return std::nullopt;
            }
            r.delay_ms = int(ms);
            return r;
        }
        case Action::VerifyFail:
            if (command != DBG_ENTER && command != PRJ_FLASH_DOWNLOAD) {
                why = "verify-fail belongs to DBG_ENTER or PRJ_FLASH_DOWNLOAD";
                return std::nullopt;
            }
            r.status = DR_STATUS_VERIFY_FAILED;
            r.text =
                rest.empty() ? "Verify failed at 0x00000100: the flash does not hold the image" : std::string(rest);
            return r;
        case Action::Notify: {
            std::string_view s = next_word(rest);
            auto code = notification_code(s);
            if (!code) {
                why = "expected a notification, not '" + std::string(s) + "'";
                return std::nullopt;
            }
            r.status = *code;
            r.text = std::string(rest);
            return r;
        }
        case Action::Drop:
        case Action::Close:
            if (!rest.empty()) {
                why = std::string(word) + " takes no arguments";
                return std::nullopt;
            }
            return r;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Scenario> Scenario::Parse(std::string_view text, std::string& error) {
    Scenario s;
    size_t number = 0;
    for (std::string_view line : split_lines(text)) {
        ++number;
        std::string_view rest = trim(line);
        if (rest.empty() || rest[0] == '#') continue;
        std::string_view name = next_word(rest);
        std::string why;
        auto code = command_code(name);
        if (!code) why = "unknown command '" + std::string(name) + "'";
        std::optional<ScenarioRule> rule;
        if (code) rule = parse_rule(rest, *code, why);
        if (!rule) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
        s.rules_[*code].push_back(std::move(*rule));
    }
    return s;
}

std::span<const ScenarioRule> Scenario::RulesFor(uint32_t code) const {
    auto it = rules_.find(code);
    if (it == rules_.end()) return {};
    return it->second;
}

std::optional<Scenario> load_scenario(const std::filesystem::path& path, std::string& error) {
    std::string why;
    auto text = read_text_file(path, why);
    std::optional<Scenario> s;
    if (text) s = Scenario::Parse(*text, why);
    if (!s) error = "scenario '" + path.string() + "': " + why;
    return s;
}

}  // namespace rako::sim
