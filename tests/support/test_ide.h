// A scriptable DRWIRE peer for the library's tests. It listens on
// 127.0.0.1 (the system picks the port), serves one client at a time, answers
// each command as scripted and records every message it receives byte for
// byte.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RAKO.h"
#include "server/wire_server.h"

namespace rako::test {

using Bytes = std::vector<unsigned char>;

// The bytes of one whole message.
Bytes bytes_of(const DRWIRE_MSG& m);
Bytes response(uint32_t command, uint32_t status, const Bytes& payload = {});
Bytes response_with_detail(uint32_t command, uint32_t status, const std::string& text);
Bytes report(uint32_t kind, uint32_t status, const Bytes& payload = {});
Bytes report_with_detail(uint32_t kind, uint32_t status, const std::string& text);
Bytes notification(uint32_t code, const Bytes& data);
// A raw header with any total length (for framing faults).
Bytes header(uint32_t total, uint32_t code, uint32_t data_len);
Bytes u32le(uint32_t v);
Bytes concat(std::initializer_list<Bytes> parts);

enum class Fault {
    None,
    OneBytePieces,  // the response goes out one byte per write
    NoAnswer,       // nothing is sent back
    WrongCommand,   // the response answers another command
    CloseStream,    // the stream is closed instead of answering
};

struct Followup {
    Bytes bytes;       // one or more whole messages, sent in one write
    int delay_ms = 0;  // wait before sending
};

struct Script {
    uint32_t status = 0;
    Bytes payload;       // behind the item prefix
    std::string detail;  // with a non-zero status: detail text
    bool with_detail = false;
    Fault fault = Fault::None;
    bool glue_first_followup = false;  // response and first follow-up in one write
    // The response goes out this long after the request came, with nothing
    // read meanwhile (a busy IDE: later requests are answered after it);
    // only for every delay_every-th request of the code, counting from the
    // first.
    int delay_ms = 0;
    int delay_every = 1;
    bool echo = false;  // the payload is the request's data section
    std::vector<Followup> followups;
};

class TestIde {
  public:
    // port 0: the system picks one. With an accept limit it stops listening
    // once that many clients have been accepted (a later connect is
    // refused).
    explicit TestIde(int port = 0, int accept_limit = -1);
    ~TestIde();

    int Port() const { return port_; }
    // The answer to every later command with this code (default: status 0,
    // no payload; GEN_GET_VERSION answers 207; DBG_EXIT and
    // DBG_STOP_EXECUTION answer DR_STATUS_NOT_DEBUGGING).
    void On(uint32_t code, Script s);
    // Sends bytes to the current client now; false when none is connected.
    bool Push(const Bytes& b);
    // Closes the current client's stream.
    void DropClient();

    std::vector<Bytes> Received();
    // Waits until at least n messages have been received.
    bool WaitReceived(size_t n, int timeout_ms = 3000);
    // Codes of the messages received so far, in order.
    std::vector<uint32_t> ReceivedCodes();
    int ClientsAccepted();
    bool WaitClients(int n, int timeout_ms = 3000);
    // Waits until n client streams have ended here (the client closed, or
    // drop_client): every message a client sent before its end has been
    // received by then.
    bool WaitStreamsEnded(int n, int timeout_ms = 3000);
    void Stop();

  private:
    void Serve();
    void Answer(server::Stream& s, const DRWIRE_MSG& m);

    server::Listener listener_;
    int port_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::map<uint32_t, Script> scripts_;
    std::map<uint32_t, int> requests_of_;  // requests received, by code
    std::vector<Bytes> received_;
    int accepted_ = 0;
    int ended_ = 0;
    const int accept_limit_;
    server::Stream* current_ = nullptr;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace rako::test
