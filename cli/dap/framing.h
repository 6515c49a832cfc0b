// The Debug Adapter Protocol's framing: each message is a header block
// ("Content-Length: N", other fields ignored, ended by an empty line)
// followed by N bytes of JSON. No I/O here: bytes go in as they arrive,
// whole message bodies come out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rako::dap {

// Larger bodies are refused: no client sends them, and the reader would
// otherwise hold whatever a broken peer claims.
constexpr size_t kMaxBodyBytes = 16u << 20;
constexpr size_t kMaxHeaderBytes = 4096;

class FrameReader {
  public:
    void Feed(std::string_view bytes) { buffer_.append(bytes); }
    // The next whole body, or nothing until more bytes come. After a
    // framing error (Error() not empty) the stream cannot be followed any
    // more and nothing further comes out.
    std::optional<std::string> Next();
    const std::string& Error() const { return error_; }
    // Bytes of an unfinished message are waiting (a peer that ends now
    // ended in the middle of a message).
    bool Partial() const { return !buffer_.empty(); }

  private:
    bool ReadHeader();

    std::string buffer_;
    std::optional<size_t> body_length_;  // of the message whose header has been read
    size_t body_at_ = 0;
    std::string error_;
};

// The header and body of one outgoing message.
std::string frame(std::string_view body);

}  // namespace rako::dap
