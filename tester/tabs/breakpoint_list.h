// The Debug page's copy of the last breakpoint enumeration, the list box
// lines made of it, and the rules that pick the selection and the buttons.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "notifications.h"

namespace rako::tester {

class BreakpointList {
  public:
    static constexpr int kMaxEntries = 255;
    static constexpr size_t kSlotSize = RAKO_BKRSP_SLOT;
    // An entry keeps the BKRSP head and this many expression characters.
    static constexpr size_t kKeptBytes = 299;

    // Not valid, no entries.
    void Clear();
    // Clears, then takes the block's records in order (at most kMaxEntries)
    // and marks the list valid.
    void Fill(const BreakpointListBlock& block);

    bool IsValid() const { return valid_; }
    int32_t Count() const { return count_; }
    // Entry i's fields; the expression is NUL-terminated within the slot.
    BKRSP Entry(int i) const;
    // The list box line of entry i.
    QString Line(int i) const;

  private:
    bool valid_ = false;
    int32_t count_ = 0;
    std::array<std::array<unsigned char, kSlotSize>, kMaxEntries + 1> entries_{};
};

// The type's name in the list: "Exec", "Read", "Write", "ReadWrite",
// "Complex", else "<unknown>".
const char* breakpoint_type_name(uint32_t type);

// The line selected after a refresh that added `lines` lines, given the
// selection before it (-1 for none): the same line while there is one,
// else the last line; -1 when there is none.
int selection_after_refresh(int previous, int lines);

struct BreakpointButtons {
    bool enable;
    bool disable;
    bool remove;
};
// "Enable" for a disabled entry, "Disable" for an enabled one, "Delete" for
// any; nothing without a selection.
BreakpointButtons buttons_for(const BKRSP* selected);

}  // namespace rako::tester
