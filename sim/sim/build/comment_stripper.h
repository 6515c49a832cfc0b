// Removes comments from source lines while keeping string literals intact.
// Block comments may span lines; line comments end at the line's end.
#pragma once

#include <string>
#include <string_view>

#include "sim/build/preprocessor.h"

namespace rako::sim {

class CommentStripper {
  public:
    explicit CommentStripper(Language language) : language_(language) {}
    std::string Strip(std::string_view line);

  private:
    bool LineCommentAt(std::string_view line, size_t i) const;

    Language language_;
    bool in_block_ = false;
};

}  // namespace rako::sim
