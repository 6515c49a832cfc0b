// A minimal DRWIRE peer for the benchmark: every client stream gets its own
// thread that blocks in recv, and every answer is built before the first
// request arrives, so that what is timed is the client side and not this.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "RAKO.h"
#include "platform/platform.h"

namespace rako::bench {

// Size of one streamed build output line: its PRJDATA text.
inline constexpr uint32_t kBuildLineText = 60;
// A whole PRJ_BUILD_OUTPUT message carrying one such line.
inline constexpr uint32_t kBuildLineMessage = DRWIRE_HEADER_SIZE + 8 + kBuildLineText;
// The largest memory read one response can carry: the whole data section
// but the item prefix is the AMEM record.
inline constexpr uint32_t kMemReadRecord = DRWIRE_MAX_DATA - DRWIRE_PREFIX_SIZE;

class Responder {
  public:
    Responder();
    ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    bool Ok() const { return listener_ != platform::kNoSocket; }
    int Port() const { return port_; }
    // How many PRJ_BUILD_OUTPUT lines answer each later PRJ_BUILD.
    void SetBuildLines(uint32_t lines) { build_lines_.store(lines); }
    // Bytes a PRJ_BUILD brings back: response, lines, completion.
    size_t BuildStreamBytes() const;

  private:
    struct Answer {
        uint32_t code;
        std::vector<unsigned char> bytes;
        bool streams_build = false;  // the build's output follows the response
    };

    void AcceptLoop();
    void Serve(platform::Socket s, unsigned char* buffer);
    bool GetAnswer(platform::Socket s, uint32_t code);
    bool StreamBuild(platform::Socket s);

    platform::Socket listener_;
    int port_ = 0;
    std::atomic<uint32_t> build_lines_{0};
    std::vector<Answer> answers_;
    std::vector<unsigned char> line_block_;  // a run of identical output lines
    std::vector<unsigned char> build_complete_;

    std::atomic<bool> stopping_{false};
    std::mutex streams_lock_;
    std::vector<platform::Socket> streams_;
    std::vector<std::thread> servers_;
    std::vector<std::unique_ptr<unsigned char[]>> buffers_;
    std::thread acceptor_;
};

}  // namespace rako::bench
