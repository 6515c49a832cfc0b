#include "json_line.h"

#include <nlohmann/json.hpp>

namespace rako::test {

std::optional<JsonObject> parse_json_line(const std::string& line) {
    // Strict: a line that is not one object of valid UTF-8 JSON fails.
    nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    JsonObject obj;
    for (const auto& [key, value] : parsed.items()) {
        if (value.is_string())
            obj.strings[key] = value.get<std::string>();
        else if (value.is_number())
            obj.numbers[key] = value.get<double>();
        else if (!value.is_boolean() && !value.is_null())
            return std::nullopt;  // flat: no nested objects or arrays
    }
    return obj;
}

}  // namespace rako::test
