// One flat JSON object per result line, for programs that read rako's output.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace rako::cli {

using JsonValue = std::variant<std::nullptr_t, bool, int64_t, uint64_t, double, std::string>;
using Fields = std::vector<std::pair<std::string, JsonValue>>;

// {"k":v,...} on one line, keys in the order given; always valid JSON in
// UTF-8, whatever bytes the IDE's texts hold.
std::string to_json(const Fields& fields);

}  // namespace rako::cli
