// rako_bench: what the library costs beside the physical limit of the same
// machine, measured in one run. Prints `name: value` lines and nothing else;
// a failure goes to standard error with a non-zero exit status.
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "RAKO.h"
#include "connection.h"
#include "figures.h"
#include "responder.h"

int main() {
    using namespace rako::bench;
    try {
        Responder responder;
        if (!responder.ok()) throw std::runtime_error("responder cannot listen");
        // The pool is unused: every connection names the responder's port.
        expect_success(RAKO_Init(5101, 5110), "RAKO_Init");
        // Memory first: threads that ended leave warm stacks behind that
        // new connections would reuse unseen.
        idle_figures(responder);
        round_trip_figures(responder);
        build_stream_figures(responder);
        thread_figures(responder);
        RAKO_UnInit();
    } catch (const std::exception& e) {
        RAKO_UnInit();
        std::fprintf(stderr, "rako_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
