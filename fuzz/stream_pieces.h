// The ways of cutting a received stream that find framing faults: all at
// once, one byte at a time, in two at one point, in fixed-size chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace rako::fuzz {

enum class Cut : uint8_t { Whole, OneByte, AtPoint, Chunks };

// Calls piece(std::span<const uint8_t>) for each non-empty piece, in order.
template <class Piece>
void for_each_piece(std::span<const uint8_t> stream, Cut cut, size_t chunk, size_t point, Piece&& piece) {
    size_t size = cut == Cut::OneByte ? 1 : cut == Cut::Chunks ? chunk : stream.size();
    if (cut == Cut::AtPoint) {
        point %= stream.size() + 1;
        if (point) piece(stream.first(point));
        stream = stream.subspan(point);
    }
    while (!stream.empty()) {
        size_t n = size < stream.size() && size ? size : stream.size();
        piece(stream.first(n));
        stream = stream.subspan(n);
    }
}

}  // namespace rako::fuzz
