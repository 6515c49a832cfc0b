#include "sim/text_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace rako::sim {

bool no_such_file(const std::filesystem::path& path) {
    std::error_code ec;
    auto st = std::filesystem::status(path, ec);
    return st.type() == std::filesystem::file_type::not_found;
}

std::optional<std::string> read_text_file(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    auto st = std::filesystem::status(path, ec);
    if (st.type() != std::filesystem::file_type::regular) {
        // A path that cannot be followed (a symlink loop) has a reason of its own.
        error = st.type() == std::filesystem::file_type::not_found ? "no such file"
                : ec                                               ? ec.message()
                                                                   : "not a regular file";
        return std::nullopt;
    }
    auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    if (size > kMaxTextFile) {
        error = "file too large";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string text(size_t(size), '\0');
    in.read(text.data(), std::streamsize(size));
    text.resize(size_t(in.gcount()));
    return text;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string_view trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

}  // namespace rako::sim
