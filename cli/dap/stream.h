// The byte streams a client reaches the adapter through: standard input
// and output, or one TCP connection accepted on 127.0.0.1.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace rako::dap {

class Stream {
  public:
    virtual ~Stream() = default;
    // Bytes read, 0 at the end of the stream or on an error. Blocks.
    virtual size_t Read(char* buffer, size_t size) = 0;
    // All of it, or false once the peer has gone.
    virtual bool Write(std::string_view bytes) = 0;
    // Ends a read blocked in another thread, where the stream allows it.
    virtual void Close() = 0;
};

std::unique_ptr<Stream> standard_streams();

class Listener {
  public:
    // port 0: one the system picks. Empty with the reason in error.
    static std::unique_ptr<Listener> Open(int port, std::string& error);
    virtual ~Listener() = default;
    virtual int Port() const = 0;
    // The next client, or empty when accepting fails or after close.
    virtual std::unique_ptr<Stream> Accept() = 0;
    // Ends an accept blocked in another thread.
    virtual void Close() = 0;
};

}  // namespace rako::dap
