// Bounded reading of a fuzz input: control values from its front, the rest
// as payload. Reads past the end give zeros, so every input is usable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace rako::fuzz {

class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t U16() { return uint16_t(U8() | U8() << 8); }
    uint32_t U32() { return uint32_t(U16()) | uint32_t(U16()) << 16; }
    // Everything not yet taken.
    std::span<const uint8_t> Rest() {
        std::span<const uint8_t> r(data_ + at_, size_ - at_);
        at_ = size_;
        return r;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace rako::fuzz
