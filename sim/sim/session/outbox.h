// Everything the simulator sends goes through the outbox: to the current
// client, or nowhere when none is connected. While a command is being
// handled the outbox holds what the handler sends, so that the command's
// response always leaves first.
#pragma once

#include <vector>

#include "sim/session/messages.h"

namespace rako::server {
class Stream;
}

namespace rako::sim {

class Outbox {
  public:
    void Attach(server::Stream* stream);
    void Send(const Message& m);
    // Sent at once, even ahead of the response to the command being
    // handled: a notification that does not wait for the IDE's answer.
    void SendAhead(const Message& m) { Write(m); }
    // Ends the client's stream (a scenario's closed stream).
    void CloseStream();
    void Hold() { held_ = true; }
    // Sends first, then what was held.
    void ReleaseAfter(const Message& first);
    // Drops what was held (a command that is not answered).
    void ReleaseNothing();

  private:
    void Write(const Message& m);

    server::Stream* stream_ = nullptr;
    bool held_ = false;
    std::vector<Message> pending_;
};

}  // namespace rako::sim
