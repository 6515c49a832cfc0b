// The benchmark's stream readers frame what they receive through this one
// walk over whole messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "RAKO.h"
#include "protocol/wire.h"

namespace rako::bench {

// Hands each whole message at the start of bytes[0, have) to
// handle(message, total) and moves the incomplete rest to the front.
// Returns how many bytes were kept, or -1 when a length lies outside
// [DRWIRE_HEADER_SIZE, max_total] or handle returns false.
template <class Handle>
long take_whole_messages(unsigned char* bytes, size_t have, uint32_t max_total, Handle handle) {
    size_t pos = 0;
    while (have - pos >= 4) {
        uint32_t total = wire::load_u32(bytes + pos);
        if (total < DRWIRE_HEADER_SIZE || total > max_total) return -1;
        if (have - pos < total) break;
        if (!handle(bytes + pos, total)) return -1;
        pos += total;
    }
    std::memmove(bytes, bytes + pos, have - pos);
    return long(have - pos);
}

}  // namespace rako::bench
