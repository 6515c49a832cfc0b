// Serving clients: one client stream at a time has the IDE; its commands
// are answered through the dispatch table, and between them builds,
// downloads and the running target move on. A second client is refused
// rather than left waiting, and a client that stops taking what it is sent
// is dropped after the send time-out.
#pragma once

#include "server/wire_server.h"
#include "sim/ide.h"

namespace rako::sim {

// Serves clients on the listener until one asks the IDE to exit.
void serve_clients(Ide& ide, server::Listener& listener);

// Answers one command: exactly one CMD_RESPONSE, then what the handler sent.
void dispatch(Ide& ide, const DRWIRE_MSG& command);

}  // namespace rako::sim
