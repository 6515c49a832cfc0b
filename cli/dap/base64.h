// Memory contents travel as base64 (RFC 4648, with padding).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rako::dap {

std::string base64_encode(const unsigned char* data, size_t size);
// Nothing for text that is not base64 (padding may be left out).
std::optional<std::vector<unsigned char>> base64_decode(std::string_view text);

}  // namespace rako::dap
