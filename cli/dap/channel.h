// The adapter's side of one client: numbered outgoing messages, written
// whole by any thread, and the DAP traffic log (--log FILE).
#pragma once

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

#include "message.h"
#include "stream.h"

namespace rako::dap {

class TrafficLog {
  public:
    explicit TrafficLog(const std::string& file);  // empty: no log
    bool Open() const { return out_.is_open(); }
    // direction: "<-" from the client, "->" to it, "--" what the adapter does.
    void Write(const char* direction, std::string_view text);

  private:
    std::mutex lock_;
    std::ofstream out_;
};

class Channel {
  public:
    Channel(Stream& stream, TrafficLog& log) : stream_(stream), log_(log) {}
    // False once the client has gone.
    bool Send(Json message);
    TrafficLog& Log() { return log_; }

  private:
    std::mutex lock_;
    Stream& stream_;
    TrafficLog& log_;
    int64_t seq_ = 0;
    bool gone_ = false;
};

// Text for the client or the log: bytes from the IDE need not be UTF-8.
std::string dump(const Json& j);

}  // namespace rako::dap
