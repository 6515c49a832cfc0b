// Everything the simulator sends goes through the outbox: to the current
// client, or nowhere when none is connected. While a command is being
// handled the outbox holds what the handler sends, so that the command's
// response always leaves first.
#pragma once

#include <vector>

#include "session/messages.h"

namespace rako::server {
class Stream;
}

namespace rako::sim {

class Outbox {
public:
    void attach(server::Stream* stream);
    void send(const Message& m);
    void hold() { held_ = true; }
    // Sends first, then what was held.
    void release_after(const Message& first);

private:
    void write(const Message& m);

    server::Stream* stream_ = nullptr;
    bool held_ = false;
    std::vector<Message> pending_;
};

}  // namespace rako::sim
