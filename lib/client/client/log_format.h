// Composition of traffic-log entries. Pure functions: each writes one entry
// into a caller-given buffer and returns its length; nothing here locks,
// allocates or does I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "RAKO.h"
#include "client/traffic_log.h"
#include "protocol/wire.h"

#if defined(__GNUC__)
#  define RAKO_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#  define RAKO_PRINTF_LIKE(fmt, args)
#endif

namespace rako::logfmt {

// Size of a connection's entry buffer; no entry is longer than this less
// one byte, which keeps the text NUL-terminated for the host.
inline constexpr size_t kEntryBufferSize = 131072;

// Text builder over a fixed buffer. Output beyond the buffer is cut off, the
// text stays NUL-terminated, and peer or host text is only ever copied.
class EntryText {
  public:
    // capacity counts the terminator and must be at least 1.
    EntryText(char* buffer, size_t capacity);

    void Put(std::string_view text);
    void Put(char c);
    // Only for the log's own literal formats.
    void Format(const char* fmt, ...) RAKO_PRINTF_LIKE(2, 3);
    void HexByte(uint8_t byte);   // "%02X "
    void HexWord(uint32_t word);  // "%08X "

    size_t Size() const { return size_; }
    std::string_view Text() const { return {buffer_, size_}; }

  private:
    char* buffer_;
    size_t capacity_;
    size_t size_ = 0;
};

// "%02d:%02d:%02d.%02d" of the elapsed milliseconds (hours not wrapped).
void put_time_stamp(EntryText& out, uint32_t elapsed_ms);

// "\n<time> [T->] <trace name>()" and, for an exit, " = <status name>".
size_t compose_call(char* buffer, size_t capacity, uint32_t elapsed_ms, const char* trace_name, bool exit,
                    int32_t result);
// "\n<time> [<tag>] [<name>] <summary>".
size_t compose_message(char* buffer, size_t capacity, uint32_t elapsed_ms, LogDirection direction,
                       const DRWIRE_MSG& msg);
// "\n<time> [<tag>] [<name>] [<header words>] <data words and bytes>".
size_t compose_dump(char* buffer, size_t capacity, uint32_t elapsed_ms, LogDirection direction, const DRWIRE_MSG& msg);

// The summary of a message with the given code and data section (log_summaries.cpp).
void put_summary(EntryText& out, LogDirection direction, uint32_t code, wire::DataView data);

}  // namespace rako::logfmt
