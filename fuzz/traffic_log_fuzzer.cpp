// The traffic log: an arbitrary message of any code, in every direction,
// through its summary and its raw dump, composed both into the full entry
// buffer and into a short one, and written through a log with a callback.
//
// Input: elapsed milliseconds (u32), short buffer size (u8), library
// status (u32), message code (u32), data length word (u32), data.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "client/log_format.h"
#include "client/traffic_log.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "message_guard.h"
#include "protocol/names.h"
#include "protocol/wire.h"

namespace {

using rako::LogDirection;
using rako::logfmt::kEntryBufferSize;

constexpr LogDirection kDirections[] = {LogDirection::Sent, LogDirection::Response, LogDirection::Notification,
                                        LogDirection::Vantor};
// Below 100 hours the time stamp has its fixed width, and so do the columns.
constexpr uint32_t kFixedWidthLimitMs = 100u * 3600000u;
constexpr size_t kNameColumn = 19;
constexpr size_t kSummaryColumn = 42;

void RAKO_CALL on_log(const char* text, int32_t length) {
    RAKO_FUZZ_CHECK(length > 0 && text[length] == '\0' && std::memchr(text, 0, size_t(length)) == nullptr);
}

// An entry is a line feed and one line of text, terminated, never longer
// than its buffer allows.
std::string_view check_entry(const char* buffer, size_t capacity, size_t len) {
    RAKO_FUZZ_CHECK(len < capacity && buffer[len] == '\0');
    RAKO_FUZZ_CHECK(std::memchr(buffer, 0, len) == nullptr);
    RAKO_FUZZ_CHECK(len == 0 || buffer[0] == '\n');
    return {buffer, len};
}

// The same entry composed into a shorter buffer is the start of the full one.
template <class Compose>
void check_cut(std::string_view full, size_t capacity, Compose&& compose) {
    auto shorter = std::make_unique<char[]>(capacity);
    std::string_view cut = check_entry(shorter.get(), capacity, compose(shorter.get(), capacity));
    RAKO_FUZZ_CHECK(cut == full.substr(0, std::min(full.size(), capacity - 1)));
}

// Name and summary sit at their fixed columns (counted after the line feed).
void check_columns(std::string_view entry, const DRWIRE_MSG& m) {
    uint32_t named = m.nCode == CMD_RESPONSE || m.nCode == ASYNC_MSG ? rako::wire::command_word(m) : m.nCode;
    std::string_view text = entry.substr(1);
    RAKO_FUZZ_CHECK(text.size() >= kSummaryColumn);
    RAKO_FUZZ_CHECK(text.substr(kNameColumn, rako::names::kMessageNameWidth) ==
                    rako::names::message_name_padded(named));
    RAKO_FUZZ_CHECK(text.substr(kSummaryColumn - 2, 2) == "] ");
    RAKO_FUZZ_CHECK(text.size() == kSummaryColumn || text[kSummaryColumn] == '[');
}

// Header words, every whole data word in nine characters, the rest in three.
void check_dump_length(std::string_view entry, const DRWIRE_MSG& m) {
    constexpr size_t kHeaderWords = 29;  // "[%08X %08X %08X] "
    uint32_t n = rako::wire::data_size(m);
    RAKO_FUZZ_CHECK(entry.size() == 1 + kSummaryColumn + kHeaderWords + 9 * (n / 4) + 3 * (n % 4));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto* entry = new char[kEntryBufferSize];
    static auto* message = new DRWIRE_MSG;
    static auto* log = [] {
        auto* l = new rako::TrafficLog;
        l->Open(nullptr, false, on_log, 0);
        l->Control(true, true);
        return l;
    }();

    rako::fuzz::FuzzInput in(data, size);
    uint32_t elapsed = in.U32();
    size_t short_capacity = size_t(in.U8()) + 1;
    int32_t status = int32_t(in.U32());
    uint32_t code = in.U32();
    uint32_t data_len = in.U32();
    std::span<const uint8_t> bytes = in.Rest();
    if (bytes.size() > DRWIRE_MAX_DATA) bytes = bytes.first(DRWIRE_MAX_DATA);

    // As framed: the total length covers what arrived, the data length word
    // is whatever the peer wrote.
    rako::wire::build(*message, code, uint32_t(bytes.size()), bytes.data());
    message->nDataLen = data_len;
    const DRWIRE_MSG& m = *message;
    rako::fuzz::MessageTailGuard guard(m);
    bool fixed_width = elapsed < kFixedWidthLimitMs;

    for (LogDirection d : kDirections) {
        auto compose_message = [&](char* b, size_t c) { return rako::logfmt::compose_message(b, c, elapsed, d, m); };
        auto compose_dump = [&](char* b, size_t c) { return rako::logfmt::compose_dump(b, c, elapsed, d, m); };

        std::string_view summary = check_entry(entry, kEntryBufferSize, compose_message(entry, kEntryBufferSize));
        if (fixed_width) check_columns(summary, m);
        check_cut(summary, short_capacity, compose_message);

        std::string_view dump = check_entry(entry, kEntryBufferSize, compose_dump(entry, kEntryBufferSize));
        if (fixed_width) {
            check_columns(dump, m);
            check_dump_length(dump, m);
        }
        check_cut(dump, short_capacity, compose_dump);

        log->Message(d, m);
    }

    const char* trace = rako::names::trace_name(code);
    for (bool exit : {false, true}) {
        auto compose_call = [&](char* b, size_t c) {
            return rako::logfmt::compose_call(b, c, elapsed, trace, exit, status);
        };
        std::string_view call = check_entry(entry, kEntryBufferSize, compose_call(entry, kEntryBufferSize));
        check_cut(call, short_capacity, compose_call);
        log->Call(trace, exit, status);
    }
    return 0;
}
