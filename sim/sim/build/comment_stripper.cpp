/*
 * Copies a line without its comments, one character at a time. Whether a block comment is open is
 * kept between calls, so each file needs a stripper of its own, fed its lines in order; an open
 * quote is forgotten at the line's end.
 */
#include "sim/build/comment_stripper.h"

namespace rako::sim {

bool CommentStripper::LineCommentAt(std::string_view line, size_t i) const {
    if (line.substr(i, 2) == "//") return true;
    // Assembler sources also take '@' and ';' as the start of a comment.
    return language_ == Language::Assembler && (line[i] == '@' || line[i] == ';');
}

std::string CommentStripper::Strip(std::string_view line) {
    std::string out;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (in_block_) {
            if (line.substr(i, 2) == "*/") {
                in_block_ = false;
                ++i;
                // One space stands for the whole comment, so that names on either side of it stay
                // two names.
                out += ' ';
            }
            continue;
        }
        if (quote) {
            out += c;
            if (c == '\\' && i + 1 < line.size()) {
                out += line[++i];
            } else if (c == quote) {
                quote = 0;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            out += c;
        } else if (line.substr(i, 2) == "/*") {
            in_block_ = true;
            ++i;
        } else if (LineCommentAt(line, i)) {
            break;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace rako::sim
