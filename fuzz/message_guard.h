// Makes the part of a message buffer beyond the message itself unreadable
// for the address sanitizer while a reader works on the message, so that a
// read past the message is caught even though the buffer goes on.
#pragma once

#include <sanitizer/asan_interface.h>

#include "RAKO.h"
#include "protocol/wire.h"

namespace rako::fuzz {

class MessageTailGuard {
  public:
    explicit MessageTailGuard(const DRWIRE_MSG& m)
        : tail_(reinterpret_cast<const unsigned char*>(&m) + wire::total_size(m)),
          size_(sizeof(DRWIRE_MSG) - wire::total_size(m)) {
        ASAN_POISON_MEMORY_REGION(tail_, size_);
    }
    ~MessageTailGuard() { ASAN_UNPOISON_MEMORY_REGION(tail_, size_); }
    MessageTailGuard(const MessageTailGuard&) = delete;
    MessageTailGuard& operator=(const MessageTailGuard&) = delete;

  private:
    const unsigned char* tail_;
    size_t size_;
};

}  // namespace rako::fuzz
