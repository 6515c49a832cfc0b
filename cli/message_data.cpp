/*
 * Reads a message's borrowed bytes through two checked accessors, Word and Text, on which the
 * agent message helpers rest.
 */
#include "message_data.h"

#include <algorithm>
#include <cstring>

namespace rako::cli {

namespace {
constexpr size_t kAgentSequenceAt = 0, kAgentLengthAt = 4, kAgentTextAt = 8;
}  // namespace

MessageData::MessageData(const DRWIRE_MSG& m) : bytes_(m.aData), size_(std::min<size_t>(m.nDataLen, DRWIRE_MAX_DATA)) {}

uint32_t MessageData::Word(size_t offset) const {
    uint32_t v = 0;
    // Subtracting from the size avoids the wrap that offset + 4 could have: size 6, offset 4
    // leaves 2 bytes, so 0 results.
    if (offset <= size_ && size_ - offset >= sizeof v) std::memcpy(&v, bytes_ + offset, sizeof v);
    return v;
}

std::string MessageData::Text(size_t offset, size_t max) const {
    if (offset >= size_) return {};
    const char* p = reinterpret_cast<const char*>(bytes_ + offset);
    return std::string(p, strnlen(p, std::min(max, size_ - offset)));
}

std::string agent_message_text(const MessageData& data) {
    // The claimed length is only a maximum: 500 in a 20-byte message gives at most 12 characters.
    std::string text = data.Text(kAgentTextAt, data.Word(kAgentLengthAt));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

uint32_t agent_message_sequence(const MessageData& data) { return data.Word(kAgentSequenceAt); }

}  // namespace rako::cli
