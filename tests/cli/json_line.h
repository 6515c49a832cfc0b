// One line of rako --json output, parsed strictly: a flat JSON object
// whose values are strings, numbers, booleans or null.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace rako::test {

struct JsonObject {
    std::map<std::string, std::string> strings;
    std::map<std::string, double> numbers;
    bool Has(const std::string& key) const { return strings.count(key) || numbers.count(key); }
};

// nullopt unless the whole line is one valid object.
std::optional<JsonObject> parse_json_line(const std::string& line);

}  // namespace rako::test
