#include "breakpoint_list.h"

#include <algorithm>
#include <cstring>

namespace rako::tester {

void BreakpointList::Clear() {
    valid_ = false;
    count_ = 0;
    for (auto& slot : entries_) slot.fill(0);
}

void BreakpointList::Fill(const BreakpointListBlock& block) {
    Clear();
    // A negative count gives no entries, and a large one is cut to the smaller of the two limits.
    const int32_t n = std::clamp(block.count, 0, std::min(kBreakpointSlots, kMaxEntries));
    for (int32_t i = 0; i < n; ++i) {
        std::memcpy(entries_[size_t(i)].data(), block.records[i], kKeptBytes);
        entries_[size_t(i)][kKeptBytes] = 0;
    }
    count_ = n;
    valid_ = true;
}

BKRSP BreakpointList::Entry(int i) const {
    // An index out of range returns this zeroed entry.
    BKRSP entry{};
    if (i >= 0 && i < count_) std::memcpy(&entry, entries_[size_t(i)].data(), kKeptBytes + 1);
    return entry;
}

QString BreakpointList::Line(int i) const {
    const BKRSP entry = Entry(i);
    QString line = QString::asprintf("%03d: %s, %sabled, A=0x%08X, C=%d", i, breakpoint_type_name(entry.eType),
                                     entry.bEnabled ? "en" : "dis", static_cast<uint32_t>(entry.nAddress),
                                     static_cast<int32_t>(entry.nCount));
    line += QString::asprintf(", t=%08X", entry.nTickMark);
    if (entry.nExprLen > 1) line += QStringLiteral(", Expr: ") + QString::fromUtf8(entry.szExpr);
    return line;
}

const char* breakpoint_type_name(uint32_t type) {
    static constexpr const char* kNames[] = {"<unknown>", "Exec", "Read", "Write", "ReadWrite", "Complex"};
    return type < std::size(kNames) ? kNames[type] : kNames[0];
}

int selection_after_refresh(int previous, int lines) {
    if (previous < lines) return previous;
    return lines - 1;
}

BreakpointButtons buttons_for(const BKRSP* selected) {
    if (!selected) return {false, false, false};
    return {selected->bEnabled == 0, selected->bEnabled != 0, true};
}

}  // namespace rako::tester
