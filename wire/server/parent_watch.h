// Ends a server program when the program that started it has gone, so that
// a host that crashes (or a test that dies) leaves no server behind holding
// its port and its output.
#pragma once

namespace rako::server {

// Starts a thread that watches the parent process.
void exit_with_parent();

}  // namespace rako::server
