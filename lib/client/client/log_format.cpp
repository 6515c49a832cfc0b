#include "client/log_format.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "protocol/names.h"

namespace rako::logfmt {

EntryText::EntryText(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) { buffer_[0] = '\0'; }

void EntryText::Put(std::string_view text) {
    size_t n = std::min(text.size(), capacity_ - 1 - size_);
    if (n == 0) return;  // an empty view may carry a null pointer
    std::memcpy(buffer_ + size_, text.data(), n);
    size_ += n;
    buffer_[size_] = '\0';
}

void EntryText::Put(char c) { Put(std::string_view(&c, 1)); }

void EntryText::Format(const char* fmt, ...) {
    size_t room = capacity_ - size_;
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(buffer_ + size_, room, fmt, args);
    va_end(args);
    if (n > 0) size_ += std::min(size_t(n), room - 1);
    buffer_[size_] = '\0';
}

namespace {
constexpr char kHexDigits[] = "0123456789ABCDEF";
}

void EntryText::HexByte(uint8_t byte) {
    const char text[] = {kHexDigits[byte >> 4], kHexDigits[byte & 15], ' '};
    Put(std::string_view(text, sizeof text));
}

void EntryText::HexWord(uint32_t word) {
    char text[9];
    for (int i = 0; i < 8; ++i) text[i] = kHexDigits[(word >> (28 - 4 * i)) & 15];
    text[8] = ' ';
    Put(std::string_view(text, sizeof text));
}

void put_time_stamp(EntryText& out, uint32_t t) {
    out.Format("%02d:%02d:%02d.%02d", int(t / 3600000), int(t % 3600000 / 60000), int(t % 60000 / 1000),
               int(t % 1000 / 10));
}

namespace {

// Indexed by LogDirection.
constexpr const char* kTags[] = {"-->", "<--", "<==", "VNT"};
static_assert(std::size(kTags) == size_t(LogDirection::Vantor) + 1);

const char* tag(LogDirection d) { return kTags[size_t(d)]; }

// Responses and reports are named after the command word they carry.
uint32_t named_code(const DRWIRE_MSG& msg) {
    return msg.nCode == CMD_RESPONSE || msg.nCode == ASYNC_MSG ? wire::command_word(msg) : msg.nCode;
}

// "\n<time> [<tag>]"
void put_head(EntryText& out, uint32_t elapsed_ms, const char* tag_text) {
    out.Put('\n');
    put_time_stamp(out, elapsed_ms);
    out.Put(" [");
    out.Put(tag_text);
    out.Put(']');
}

// "\n<time> [<tag>] [<name>] "
void put_message_head(EntryText& out, uint32_t elapsed_ms, LogDirection d, const DRWIRE_MSG& msg) {
    put_head(out, elapsed_ms, tag(d));
    out.Put(" [");
    out.Put(names::message_name_padded(named_code(msg)));
    out.Put("] ");
}

}  // namespace

size_t compose_call(char* buffer, size_t capacity, uint32_t elapsed_ms, const char* trace_name, bool exit,
                    int32_t result) {
    EntryText out(buffer, capacity);
    put_head(out, elapsed_ms, exit ? "<-T" : "T->");
    out.Put(' ');
    out.Put(trace_name ? trace_name : "");
    out.Put("()");
    if (exit) {
        out.Put(" = ");
        out.Put(names::library_status_name_padded(result));
    }
    return out.Size();
}

size_t compose_message(char* buffer, size_t capacity, uint32_t elapsed_ms, LogDirection direction,
                       const DRWIRE_MSG& msg) {
    EntryText out(buffer, capacity);
    put_message_head(out, elapsed_ms, direction, msg);
    put_summary(out, direction, msg.nCode, wire::DataView(msg));
    return out.Size();
}

size_t compose_dump(char* buffer, size_t capacity, uint32_t elapsed_ms, LogDirection direction, const DRWIRE_MSG& msg) {
    EntryText out(buffer, capacity);
    put_message_head(out, elapsed_ms, direction, msg);
    out.Format("[%08X %08X %08X] ", msg.nTotalLen, msg.nCode, msg.nDataLen);
    wire::DataView data(msg);
    uint32_t whole = data.Size() / 4 * 4;
    for (uint32_t i = 0; i < whole; i += 4) out.HexWord(data.U32(i));
    for (uint32_t i = whole; i < data.Size(); ++i) out.HexByte(data.Data()[i]);
    return out.Size();
}

}  // namespace rako::logfmt
