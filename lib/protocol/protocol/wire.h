// Internal helpers for reading and building DRWIRE messages. Every read of
// peer bytes goes through these so that no offset taken from a message can
// reach outside the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "RAKO.h"

namespace rako::wire {

inline constexpr uint32_t kHeaderSize = DRWIRE_HEADER_SIZE;
inline constexpr uint32_t kMaxData = DRWIRE_MAX_DATA;
inline constexpr uint32_t kMaxMessage = DRWIRE_MAX_MSG;
inline constexpr uint32_t kPrefixSize = DRWIRE_PREFIX_SIZE;
// Detail text of a non-zero status: length word at data offset 16, text from 20.
inline constexpr uint32_t kDetailLengthOffset = 16;
inline constexpr uint32_t kDetailTextOffset = 20;

inline uint32_t load_u32(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

inline void store_u32(void* p, uint32_t v) {
    auto* b = static_cast<unsigned char*>(p);
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
    b[2] = uint8_t(v >> 16);
    b[3] = uint8_t(v >> 24);
}

inline uint64_t load_u64(const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    return uint64_t(load_u32(b)) | uint64_t(load_u32(b + 4)) << 32;
}

// A bounded view of a message's data section. The size is the smaller of the
// header's data length and what the total length leaves after the header, so
// a lying data-length word cannot widen it.
class DataView {
  public:
    DataView() = default;
    DataView(const unsigned char* data, uint32_t size) : data_(data), size_(size) {}
    explicit DataView(const DRWIRE_MSG& m);

    const unsigned char* Data() const { return data_; }
    uint32_t Size() const { return size_; }

    // Word at offset, or 0 when it does not lie wholly inside the view.
    uint32_t U32(uint32_t offset) const { return Has(offset, 4) ? load_u32(data_ + offset) : 0; }
    uint64_t U64(uint32_t offset) const { return Has(offset, 8) ? load_u64(data_ + offset) : 0; }
    bool Has(uint32_t offset, uint32_t len) const { return offset <= size_ && len <= size_ - offset; }
    // The view from offset on (empty when offset lies beyond the end).
    DataView From(uint32_t offset) const {
        return offset <= size_ ? DataView(data_ + offset, size_ - offset) : DataView();
    }
    // NUL-terminated text at offset, ending at the view's end when no NUL
    // comes first, and at most max_len characters.
    std::string_view Text(uint32_t offset, uint32_t max_len = UINT32_MAX) const;

  private:
    const unsigned char* data_ = nullptr;
    uint32_t size_ = 0;
};

inline uint32_t data_size(const DRWIRE_MSG& m) {
    uint32_t body = m.nTotalLen >= kHeaderSize ? m.nTotalLen - kHeaderSize : 0;
    if (body > kMaxData) body = kMaxData;
    return m.nDataLen < body ? m.nDataLen : body;
}

inline DataView::DataView(const DRWIRE_MSG& m) : data_(m.aData), size_(data_size(m)) {}

inline std::string_view DataView::Text(uint32_t offset, uint32_t max_len) const {
    if (offset >= size_) return {};
    const auto* start = reinterpret_cast<const char*>(data_ + offset);
    uint32_t limit = size_ - offset;
    if (max_len < limit) limit = max_len;
    const void* nul = std::memchr(start, 0, limit);
    return {start, nul ? size_t(static_cast<const char*>(nul) - start) : size_t(limit)};
}

// Command word and status of a response or asynchronous report.
inline uint32_t command_word(const DRWIRE_MSG& m) { return DataView(m).U32(0); }
inline uint32_t status_word(const DRWIRE_MSG& m) { return DataView(m).U32(4); }

// Writes header and data; data_len must not exceed kMaxData. Header bytes
// 12..31 are zero.
inline void build(DRWIRE_MSG& m, uint32_t code, uint32_t data_len, const void* data) {
    if (data_len && data) std::memmove(m.aData, data, data_len);
    m.nTotalLen = data_len + kHeaderSize;
    m.nCode = code;
    m.nDataLen = data_len;
    m.nReserved1 = 0;
    m.nReserved2 = 0;
    m.nReserved3 = 0;
    m.nReserved4 = 0;
}

// Total length in bytes of a message already framed (validated by the reader).
inline uint32_t total_size(const DRWIRE_MSG& m) {
    return m.nTotalLen < kHeaderSize ? kHeaderSize : (m.nTotalLen > kMaxMessage ? kMaxMessage : m.nTotalLen);
}

}  // namespace rako::wire
