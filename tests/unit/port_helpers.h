// Loopback ports for tests that need a listener on a known port, or a port
// that nobody serves.
#pragma once

#include <random>
#include <vector>

#include "platform/platform.h"

namespace rako::test {

// A port on which nothing listens (as far as this process can tell).
inline int unused_port() {
    platform::Socket l = platform::listen_loopback(0);
    int port = platform::local_port(l);
    platform::close_socket(l);
    return port;
}

// Listeners on `count` consecutive ports, for port-pool tests. The range is
// picked at random below the system's ephemeral ports, so that tests running
// side by side do not meet; clients are never accepted, a connect only needs
// the backlog.
class ListenerRange {
  public:
    explicit ListenerRange(int count) : sockets_(count, platform::kNoSocket) {
        std::mt19937 pick(std::random_device{}());
        std::uniform_int_distribution<int> base(20000, 30000);
        for (int attempt = 0; attempt < 100 && !Ok(); ++attempt) {
            CloseAll();
            first_ = base(pick);
            for (int i = 0; i < count; ++i) {
                sockets_[i] = platform::listen_loopback(first_ + i);
                if (sockets_[i] == platform::kNoSocket) break;
            }
        }
    }
    ~ListenerRange() { CloseAll(); }
    ListenerRange(const ListenerRange&) = delete;
    ListenerRange& operator=(const ListenerRange&) = delete;

    bool Ok() const {
        for (platform::Socket s : sockets_)
            if (s == platform::kNoSocket) return false;
        return !sockets_.empty();
    }
    int First() const { return first_; }
    int Last() const { return first_ + int(sockets_.size()) - 1; }
    // The server side of the next client on port i, or kNoSocket.
    platform::Socket Accept(int i, int timeout_ms) { return platform::accept_client(sockets_[i], timeout_ms); }

  private:
    void CloseAll() {
        for (auto& s : sockets_) {
            platform::close_socket(s);
            s = platform::kNoSocket;
        }
    }

    std::vector<platform::Socket> sockets_;
    int first_ = 0;
};

}  // namespace rako::test
