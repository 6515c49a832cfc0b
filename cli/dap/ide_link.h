// The adapter's connection to the IDE through the library: launching or
// reaching it, library calls whose failures carry the IDE's own text, and
// the notifications that arrive meanwhile, handed on as copies.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "../message_data.h"
#include "RAKO.h"

namespace rako::dap {

// A failed request: what the client is told.
struct RequestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failed library call, with the IDE's status when it gave one.
struct IdeError : RequestError {
    IdeError(const std::string& text, uint32_t remote) : RequestError(text), status(remote) {}
    uint32_t status;
};

struct IdeMessage {
    bool lost = false;                 // the connection was lost; no bytes
    std::vector<unsigned char> bytes;  // header and data as received

    uint32_t Code() const;
    size_t DataLength() const;  // never beyond what was copied
    const unsigned char* Data() const { return bytes.data() + DRWIRE_HEADER_SIZE; }
    cli::MessageData View() const { return {Data(), DataLength()}; }
    uint32_t Word(size_t offset) const { return View().Word(offset); }  // 0 beyond the data
    std::string Text(size_t offset, size_t max) const { return View().Text(offset, max); }
    // An ASYNC_MSG report or a direct notification with an item prefix:
    // its kind (command word) and status.
    uint32_t Kind() const { return Code() == ASYNC_MSG ? Word(0) : Code(); }
    uint32_t Status() const { return Word(4); }
};

struct OpenOptions {
    std::string ide;  // program to launch; empty: reach the IDE at port
    int port = 0;     // 0 with a program: a free one
    int32_t mode = RAKO_MODE_NORMAL;
    std::string traffic_log;
};

class IdeLink {
  public:
    // Notifications of the worker thread; keep them short.
    explicit IdeLink(std::function<void(IdeMessage)> on_message);
    ~IdeLink();
    IdeLink(const IdeLink&) = delete;
    IdeLink& operator=(const IdeLink&) = delete;

    void Open(const OpenOptions& options);  // throws RequestError
    // Ends a launched IDE, and with terminate one that was reached.
    void Close(bool terminate);
    bool IsOpen() const { return handle_ >= 0; }
    bool Launched() const { return launched_; }
    int Port() const { return port_; }
    int32_t Handle() const { return handle_; }

    // Throws IdeError for a failed call: what failed, then the IDE's text.
    void Check(int32_t result, const std::string& what);
    // The remote status of the calling thread's last failed call.
    uint32_t LastStatus();

    // Build output lines and progress reports, on the thread inside the
    // build or debugger start.
    std::function<void(const std::string&)> on_build_line;
    std::function<void(uint32_t kind, const std::string& text, uint32_t value)> on_progress;

  private:
    static void RAKO_CALL Notify(uint32_t user, int32_t type, void* data);

    std::function<void(IdeMessage)> on_message_;
    std::atomic<int32_t> handle_{-1};  // also read by the thread that cancels a build
    bool launched_ = false;
    bool initialised_ = false;
    int port_ = 0;
};

}  // namespace rako::dap
