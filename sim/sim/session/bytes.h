// Little-endian byte strings for records the simulator sends.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace rako::sim {

using Bytes = std::vector<unsigned char>;

// The text cut so that it and its terminating NUL take at most room bytes:
// a message never claims more text than it carries.
inline std::string_view fit_text(std::string_view s, size_t room) {
    size_t most = room > 0 ? room - 1 : 0;
    return s.size() > most ? s.substr(0, most) : s;
}

class ByteWriter {
  public:
    ByteWriter& U16(uint16_t v) { return Put(v, 2); }
    ByteWriter& U32(uint32_t v) { return Put(v, 4); }
    ByteWriter& U64(uint64_t v) { return Put(v, 8); }
    ByteWriter& Zeros(size_t n) {
        bytes_.insert(bytes_.end(), n, 0);
        return *this;
    }
    ByteWriter& Raw(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        bytes_.insert(bytes_.end(), b, b + n);
        return *this;
    }
    // The characters and a terminating NUL.
    ByteWriter& Cstr(std::string_view s) {
        Raw(s.data(), s.size());
        return Zeros(1);
    }
    size_t Size() const { return bytes_.size(); }
    Bytes Take() { return std::move(bytes_); }

  private:
    ByteWriter& Put(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes bytes_;
};

}  // namespace rako::sim
