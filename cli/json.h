// One flat JSON object per result line, for programs that read rako's output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace rako::cli {

using JsonValue = std::variant<std::nullptr_t, bool, int64_t, uint64_t, double, std::string>;
using Fields = std::vector<std::pair<std::string, JsonValue>>;

// {"k":v,...} on one line; strings escaped so that any byte from the IDE
// stays inside its string.
std::string to_json(const Fields& fields);

}  // namespace rako::cli
