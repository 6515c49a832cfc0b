// The socket of a connection: the current one, which connect made it (its
// generation), the ones taken out of use but not yet closed, and writes
// that give up on a peer that takes nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mutex.h"
#include "platform/platform.h"

namespace rako {

class Transport {
  public:
    // A stream as the reader took it up.
    struct Stream {
        platform::Socket socket = platform::kNoSocket;
        uint64_t generation = 0;
    };

    // usable is cleared when a write fails: the stream is of no further use.
    explicit Transport(std::atomic<bool>& usable);
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Retires the current socket and connects anew to the loopback port;
    // false (and no socket) when nothing accepts.
    [[nodiscard]] bool Connect(int32_t port) EXCLUDES(lock_);
    platform::Socket Current() EXCLUDES(lock_);
    Stream CurrentStream() EXCLUDES(lock_);
    // False once a connect or a retirement replaced the stream.
    bool IsCurrent(const Stream& stream) EXCLUDES(lock_);
    // Takes the current socket out of use. It is shut down at once (so a
    // blocked read returns) but closed later by the reader, which may still
    // be reading it: closing it here would let the next connect reuse the
    // descriptor under the reader's feet.
    void Retire() EXCLUDES(lock_);
    // By the reader, once it no longer reads any retired socket.
    void CloseRetired() EXCLUDES(lock_);
    // Writes a whole message on s, at most for the response time-out. A peer
    // that takes nothing for that long is as good as lost: the socket is
    // shut down, so that the reader sees the end as for any other. False
    // when not all went out (or cancel became true).
    [[nodiscard]] bool Send(platform::Socket s, const void* data, size_t len, const std::atomic<bool>& cancel)
        EXCLUDES(lock_);

  private:
    std::atomic<bool>& usable_;
    Mutex lock_;
    platform::Socket socket_ GUARDED_BY(lock_) = platform::kNoSocket;
    // Counts connects, so the reader tells an old stream's end from a loss.
    uint64_t generation_ GUARDED_BY(lock_) = 0;
    std::vector<platform::Socket> retired_ GUARDED_BY(lock_);
};

}  // namespace rako
