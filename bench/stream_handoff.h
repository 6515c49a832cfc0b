// The floor of the designs in which one thread reads the socket and hands
// each message of a stream to the thread that handles it: a reader thread
// blocked in recv frames the stream into a ring of as many slots as the
// library's completion queue has, and the calling thread takes each message
// out of it. Relayed, the calling thread also puts each message into a
// ring of as many slots as the build-output queue has, dropping what finds
// it full, and a follower thread takes them: the two hand-overs a build
// line makes on its way to a host that follows the build from a thread of
// its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "message_ring.h"
#include "raw_client.h"

namespace rako::bench {

class StreamHandoff {
  public:
    explicit StreamHandoff(int port);
    ~StreamHandoff();
    StreamHandoff(const StreamHandoff&) = delete;
    StreamHandoff& operator=(const StreamHandoff&) = delete;

    // Sends the request, then takes `messages` messages of the stream and,
    // relayed, waits until the follower has taken every one relayed.
    // Throws when the stream fails.
    void ExchangeAndTake(const void* request, size_t request_len, uint64_t messages, bool relay);

  private:
    void ReadLoop();
    void FollowLoop();

    RawClient stream_;
    std::unique_ptr<unsigned char[]> stage_;
    MessageRing handed_;
    MessageRing relayed_;
    std::unique_ptr<DRWIRE_MSG> taken_;     // where the calling thread copies each message
    std::unique_ptr<DRWIRE_MSG> followed_;  // where the follower does
    std::atomic<uint64_t> follower_count_{0};
    std::thread reader_;
    std::thread follower_;
};

}  // namespace rako::bench
