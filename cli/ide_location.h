// Where the IDE to launch is, and a port for it.
#pragma once

#include <string>

namespace rako::cli {

// The simulated IDE installed or built beside this program, or empty.
std::string simulated_ide_beside_rako();
// The IDE to launch when none is named: $RAKO_IDE, else the simulated
// IDE beside this program; empty when there is neither.
std::string default_ide_program();
// A TCP port on 127.0.0.1 that nothing listens on now, chosen by the
// system, so that parallel jobs on one machine each get their own IDE;
// 0 when none can be had. Needs the sockets layer started (RAKO_Init).
int free_loopback_port();
bool path_exists(const std::string& path);

}  // namespace rako::cli
