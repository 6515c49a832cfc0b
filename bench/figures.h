// Each figure of the benchmark, measured beside its reference and reported.
#pragma once

#include "responder.h"

namespace rako::bench {

// Resident memory added by idle connections, and their CPU time at rest.
void idle_figures(Responder& responder);
// A simple command, the same with a log callback, and a 32760-byte memory
// read, each against a raw ping-pong of the same bytes.
void round_trip_figures(Responder& responder);
// Build output lines per second through the library against the raw stream.
void build_stream_figures(Responder& responder);
// Commands per second from eight threads on one and on eight connections.
void thread_figures(Responder& responder);
// Resident memory and command cost across many short-lived host threads.
void thread_churn_figures(Responder& responder);

}  // namespace rako::bench
