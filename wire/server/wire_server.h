// Server side of DRWIRE for the simulated IDE and the library's test IDE:
// listening on 127.0.0.1, accepting one client stream, framing what the
// client sends and sending messages back.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "RAKO.h"
#include "platform/platform.h"
#include "protocol/frame_reader.h"

namespace rako::server {

class Stream {
  public:
    explicit Stream(platform::Socket s);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    enum class Read { Message, Timeout, Closed, Broken };
    // Next whole message from the client into out. timeout_ms -1: no limit.
    // Broken: a total length outside 32..32800; the caller closes the stream.
    Read ReadMessage(DRWIRE_MSG& out, int timeout_ms);
    bool Send(const DRWIRE_MSG& msg);
    // False when the stream is closed or the client did not take the bytes
    // in time (see LimitSend); the stream is closed then.
    bool SendBytes(const void* data, size_t len);
    // A message the client has not taken whole within timeout_ms ends the stream; without
    // a limit a send waits as long as the client takes.
    void LimitSend(int timeout_ms);
    // Ends the stream; a thread blocked in ReadMessage() returns Closed. The
    // descriptor itself is released by the destructor, so another thread
    // never sees it reused.
    void Close();
    bool Open() const;

  private:
    platform::Socket socket_;
    int send_limit_ms_ = -1;
    std::atomic<bool> open_{true};
    platform::Waker waker_;
    wire::FrameReader reader_;
    unsigned char stage_[4096];
    size_t stage_len_ = 0;
    size_t stage_pos_ = 0;
};

class Listener {
  public:
    // port 0: the system chooses.
    explicit Listener(int port = 0);
    ~Listener();
    bool Ok() const { return socket_ != platform::kNoSocket; }
    int Port() const { return port_; }
    // Null on time-out or error. timeout_ms -1: no limit.
    std::unique_ptr<Stream> Accept(int timeout_ms);
    void Close();

  private:
    platform::Socket socket_;
    int port_ = 0;
};

// Message builders. Payload follows the 8-byte item prefix.
void make_response(DRWIRE_MSG& m, uint32_t command, uint32_t status, const void* payload = nullptr,
                   uint32_t payload_len = 0);
void make_report(DRWIRE_MSG& m, uint32_t kind, uint32_t status, const void* payload = nullptr,
                 uint32_t payload_len = 0);
// A response or report with a non-zero status and a detail text (length at
// data offset 16, characters from 20).
void make_detail(DRWIRE_MSG& m, uint32_t code, uint32_t command, uint32_t status, std::string_view text);
// A direct notification with its data section.
void make_notification(DRWIRE_MSG& m, uint32_t code, const void* data, uint32_t len);

}  // namespace rako::server
