// Enumerated items into the host's result buffers: units with an index
// array, fixed slots with one, fixed slots without.
#include <algorithm>
#include <cstring>

#include "commands/reactions.h"
#include "protocol/wire.h"

namespace rako::commands {

std::optional<int32_t> store_item(Run& run, const DRWIRE_MSG& m) {
    const EnumStorage& s = *run.row.storage;
    wire::DataView data(m);
    wire::DataView item = data.From(wire::kPrefixSize);
    // Even a message too short for its prefix takes a unit of its own, so
    // that no two items share one.
    int64_t units = s.spans_units ? std::max<int64_t>(1, (int64_t(data.Size()) + s.unit - 1) / s.unit) : 1;
    int64_t end = run.next_unit + units;
    bool room = s.last_unit_unused ? end < run.capacity : end <= run.capacity;
    // A slot holds one item; a longer one is refused, never cut or spilled.
    bool fits = s.spans_units || item.Size() <= s.unit;
    if (!room || !fits || run.items >= run.capacity) {
        run.NoteTooSmall(m);
        return RAKO_STATUS_BUFFER_TOO_SMALL;
    }
    if (s.indexed) run.request.index[run.items] = int32_t(run.next_unit);
    auto* dst = static_cast<unsigned char*>(run.request.answer) + run.next_unit * s.unit;
    if (item.Size()) std::memcpy(dst, item.Data(), item.Size());
    run.next_unit = end;
    ++run.items;
    return std::nullopt;
}

std::optional<int32_t> end_enumeration(Run& run, const DRWIRE_MSG&) {
    *run.request.count = run.items;
    return RAKO_STATUS_SUCCESS;
}

}  // namespace rako::commands
