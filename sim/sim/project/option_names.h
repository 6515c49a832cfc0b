// Option items by code (TRNOPT eOption) and by their key in .dr2 files.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rako::sim {

struct OptionName {
    uint32_t code;
    std::string_view key;
};

// The option's code for a .dr2 key, or nullopt.
std::optional<uint32_t> option_code(std::string_view key);
// True for the codes 1 to 13.
bool option_exists(uint32_t code);

}  // namespace rako::sim
