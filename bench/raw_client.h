// The reference side of every comparison: the same bytes over a plain
// loopback socket, read straight into the caller's memory, with no library
// in between.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/platform.h"

namespace rako::bench {

// As much as the library's worker takes from the socket at once.
inline constexpr size_t kReceiveChunk = 64 * 1024;

class RawClient {
  public:
    explicit RawClient(int port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Sends the request, then reads exactly reply_len bytes into reply.
    // Throws when the stream fails.
    void Exchange(const void* request, size_t request_len, void* reply, size_t reply_len);
    // Sends the request, then reads len bytes as fast as they come and keeps none.
    void ExchangeAndDrain(const void* request, size_t request_len, size_t len);

    void Send(const void* data, size_t len);
    // What one recv returns: a count, 0 at the end of the stream, -1 on error.
    long ReceiveSome(void* into, size_t len);
    // Ends the stream in both directions; a blocked receive returns.
    void Shutdown();

  private:
    void Receive(unsigned char* into, size_t len, bool keep);

    platform::Socket socket_;
    std::unique_ptr<unsigned char[]> chunk_;  // where drained bytes land
};

}  // namespace rako::bench
