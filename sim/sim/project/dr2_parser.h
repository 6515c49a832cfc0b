// The .dr2 project file: plain text in sections (see sim/README.md).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sim/project/project.h"

namespace rako::sim {

// The project described by text, read from path (used for its folder), or
// nullopt with "line N: reason" in error.
std::optional<Project> parse_dr2(std::string_view text, const std::filesystem::path& path, std::string& error);
struct Dr2Load {
    std::optional<Project> project;
    uint32_t status = 0;  // DR_STATUS_NOT_FOUND, FAILED (unreadable) or PARSE_ERROR
    std::string error;    // names the file and the reason
};

Dr2Load load_dr2(const std::filesystem::path& path);

}  // namespace rako::sim
