/*
 * Splits a request and its reply between two threads. Exchange publishes where the reply goes,
 * sends, and blocks on the gate; ReadLoop stages bytes until the reply is complete, copies it and
 * opens the gate, as it also does on failure. With one destination, only one exchange may run at a
 * time.
 */
#include "handoff_client.h"

#include <cstring>
#include <stdexcept>

namespace rako::bench {

HandoffClient::HandoffClient(int port)
    : stream_(port),
      stage_(std::make_unique_for_overwrite<unsigned char[]>(kReceiveChunk)),
      reader_(&HandoffClient::ReadLoop, this) {}

HandoffClient::~HandoffClient() {
    // ReadLoop returns only when a receive yields nothing, so the shutdown must precede the join.
    stream_.Shutdown();
    reader_.join();
}

void HandoffClient::ReadLoop() {
    size_t have = 0;
    for (;;) {
        long n = stream_.ReceiveSome(stage_.get() + have, kReceiveChunk - have);
        if (n <= 0) {
            failed_ = true;
            handed_over_.Release();
            return;
        }
        have += size_t(n);
        unsigned char* destination = destination_.load(std::memory_order_acquire);
        size_t wanted = wanted_.load(std::memory_order_relaxed);
        if (!destination || have < wanted) continue;
        std::memcpy(destination, stage_.get(), wanted);
        have = 0;  // one reply per request: nothing follows it
        destination_.store(nullptr, std::memory_order_relaxed);
        handed_over_.Release();
    }
}

void HandoffClient::Exchange(const void* request, size_t request_len, void* reply, size_t reply_len) {
    // Stored before destination_, whose release store makes it visible to the reader.
    wanted_.store(reply_len, std::memory_order_relaxed);
    destination_.store(static_cast<unsigned char*>(reply), std::memory_order_release);
    stream_.Send(request, request_len);
    handed_over_.Acquire(-1);
    if (failed_) throw std::runtime_error("handoff stream ended");
}

}  // namespace rako::bench
