// Raw DRWIRE bytes for tests that feed a connection's receive path without
// a peer: byte strings, their joining, and messages framed by the library's
// own builder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "protocol/wire.h"

namespace rako {

using Bytes = std::vector<unsigned char>;

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// 32-bit words, little-endian, back to back.
inline Bytes words(std::initializer_list<uint32_t> ws) {
    Bytes b(ws.size() * 4);
    size_t at = 0;
    for (uint32_t w : ws) {
        wire::store_u32(b.data() + at, w);
        at += 4;
    }
    return b;
}

// The whole message, header and data, as it goes over the wire.
inline Bytes message_bytes(uint32_t code, const Bytes& data = {}) {
    auto m = std::make_unique<DRWIRE_MSG>();
    wire::build(*m, code, uint32_t(data.size()), data.data());
    const auto* p = reinterpret_cast<const unsigned char*>(m.get());
    return Bytes(p, p + m->nTotalLen);
}

}  // namespace rako
