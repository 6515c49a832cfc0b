// A byte source that hands out scripted chunks, one per read; after them
// nothing waits, or the stream ends. For feeding a connection's reader
// without a socket.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "client/stream_reader.h"
#include "platform/platform.h"
#include "wire_bytes.h"

namespace rako {

class ScriptSource final : public WaitableSource {
  public:
    ScriptSource(std::vector<Bytes> chunks, bool ends) : chunks_(chunks.begin(), chunks.end()), ends_(ends) {}
    long Receive(unsigned char* data, size_t len) override {
        if (chunks_.empty()) return ends_ ? 0 : platform::kNothingWaiting;
        Bytes chunk = chunks_.front();
        chunks_.pop_front();
        if (chunk.size() > len) {
            ADD_FAILURE() << "a chunk of " << chunk.size() << " bytes for a read of " << len;
            chunk.resize(len);
        }
        std::copy(chunk.begin(), chunk.end(), data);
        return long(chunk.size());
    }
    int WaitReadable(int32_t) override { return chunks_.empty() && !ends_ ? 0 : 1; }
    bool Empty() const { return chunks_.empty(); }

  private:
    std::deque<Bytes> chunks_;
    bool ends_;
};

}  // namespace rako
