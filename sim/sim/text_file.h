// Reading the text files a client names (projects and sources), bounded in
// size so that a huge file cannot exhaust memory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rako::sim {

inline constexpr size_t kMaxTextFile = 4 * 1024 * 1024;

// True only when nothing is at the path (not for one that cannot be read).
bool no_such_file(const std::filesystem::path& path);
// The file's text, or nullopt with the reason in error.
std::optional<std::string> read_text_file(const std::filesystem::path& path, std::string& error);
// The text split into lines without their line ends.
std::vector<std::string_view> split_lines(std::string_view text);
std::string_view trim(std::string_view s);

}  // namespace rako::sim
