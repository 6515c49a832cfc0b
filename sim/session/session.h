// One client stream: reads commands, answers each through the dispatch
// table, and between commands lets builds, downloads and the running
// target move on. Returns when the stream ends, breaks, or the client asks
// the IDE to exit.
#pragma once

#include "ide.h"
#include "server/wire_server.h"

namespace rako::sim {

enum class SessionEnd { Closed, Broken, Exit };

SessionEnd serve_client(Ide& ide, server::Stream& stream);

// Answers one command: exactly one CMD_RESPONSE, then what the handler sent.
void dispatch(Ide& ide, const DRWIRE_MSG& command);

}  // namespace rako::sim
