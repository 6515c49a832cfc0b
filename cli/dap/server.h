// Serving clients: one session on standard input and output, or one
// session after another for clients that connect to 127.0.0.1:PORT.
#pragma once

#include <functional>
#include <string>

namespace rako::dap {

struct ServeOptions {
    std::string dap_log;      // the DAP traffic, or empty
    std::string traffic_log;  // the library's traffic log, or empty
    // True once rako is asked to stop (Ctrl+C, SIGTERM): the session ends
    // as if the client had gone, and no further client is served.
    std::function<bool()> interrupted;
};

// Returns when the client has gone.
void serve_standard_streams(const ServeOptions& options);
// Returns when interrupted or when accepting fails; throws when it cannot listen.
void serve_loopback(int port, const ServeOptions& options);

}  // namespace rako::dap
