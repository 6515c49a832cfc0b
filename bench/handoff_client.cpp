#include "handoff_client.h"

#include <cstring>
#include <stdexcept>

namespace rako::bench {

namespace {
constexpr size_t kStage = 64 * 1024;
}  // namespace

HandoffClient::HandoffClient(int port)
    : stream_(port),
      stage_(std::make_unique_for_overwrite<unsigned char[]>(kStage)),
      reader_(&HandoffClient::read_loop, this) {}

HandoffClient::~HandoffClient() {
    stream_.shutdown();
    reader_.join();
}

void HandoffClient::read_loop() {
    size_t have = 0;
    for (;;) {
        long n = stream_.receive_some(stage_.get() + have, kStage - have);
        std::lock_guard<std::mutex> g(lock_);
        if (n <= 0) {
            failed_ = true;
            handed_over_.notify_one();
            return;
        }
        have += size_t(n);
        if (!destination_ || have < wanted_) continue;
        std::memcpy(destination_, stage_.get(), wanted_);
        have = 0;  // one reply per request: nothing follows it
        destination_ = nullptr;
        done_ = true;
        handed_over_.notify_one();
    }
}

void HandoffClient::exchange(const void* request, size_t request_len, void* reply, size_t reply_len) {
    {
        std::lock_guard<std::mutex> g(lock_);
        destination_ = static_cast<unsigned char*>(reply);
        wanted_ = reply_len;
        done_ = false;
    }
    stream_.send(request, request_len);
    std::unique_lock<std::mutex> g(lock_);
    handed_over_.wait(g, [this] { return done_ || failed_; });
    if (failed_) throw std::runtime_error("handoff stream ended");
}

}  // namespace rako::bench
