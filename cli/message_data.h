// The data of a message from the IDE, read field by field. The IDE's bytes
// are not trusted: no length or offset they carry takes a read past the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "RAKO.h"

namespace rako::cli {

class MessageData {
  public:
    MessageData(const unsigned char* bytes, size_t size) : bytes_(bytes), size_(size) {}
    // A whole message: its data length, at most what a message can hold.
    explicit MessageData(const DRWIRE_MSG& m);

    size_t Size() const { return size_; }
    const unsigned char* Bytes() const { return bytes_; }
    uint32_t Word(size_t offset) const;  // 0 unless the data holds all four bytes
    // At most max bytes from offset, up to a zero byte, never beyond the data.
    std::string Text(size_t offset, size_t max) const;

  private:
    const unsigned char* bytes_;
    size_t size_;
};

// The text of a target agent message (VNT_MESSAGE) as the simulated IDE
// lays it out: sequence number, text length, text. Without line ends at
// its end: each message is shown as one line.
std::string agent_message_text(const MessageData& data);
uint32_t agent_message_sequence(const MessageData& data);

}  // namespace rako::cli
