// rako_bench: what the library costs beside the physical limit of the same
// machine, measured in one run. Prints `name: value` lines and nothing else;
// a failure goes to standard error with a non-zero exit status.
//
// Arguments name the groups to run (idle, round_trip, build, threads,
// thread_churn), for profiling one of them; without arguments all run.
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "RAKO.h"
#include "connection.h"
#include "figures.h"
#include "platform/platform.h"
#include "responder.h"

namespace {

struct Group {
    const char* name;
    void (*run)(rako::bench::Responder&);
};

// Memory first: threads that ended leave warm stacks behind that new
// connections would reuse unseen.
constexpr Group kGroups[] = {
    {"idle", rako::bench::idle_figures},
    {"round_trip", rako::bench::round_trip_figures},
    {"build", rako::bench::build_stream_figures},
    {"threads", rako::bench::thread_figures},
    {"thread_churn", rako::bench::thread_churn_figures},
};

bool selected(const char* name, int argc, char** argv) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace rako::bench;
    for (int i = 1; i < argc; ++i) {
        bool known = false;
        for (const Group& g : kGroups) known = known || std::strcmp(argv[i], g.name) == 0;
        if (!known) {
            std::fprintf(stderr, "rako_bench: unknown group '%s' (idle, round_trip, build, threads, thread_churn)\n",
                         argv[i]);
            return 2;
        }
    }
    // The responder's own copy of the sockets layer (Winsock needs starting).
    if (!rako::platform::sockets_start()) {
        std::fprintf(stderr, "rako_bench: no sockets layer\n");
        return 1;
    }
    try {
        Responder responder;
        if (!responder.Ok()) throw std::runtime_error("responder cannot listen");
        // The pool is unused: every connection names the responder's port.
        expect_success(RAKO_Init(5101, 5110), "RAKO_Init");
        for (const Group& g : kGroups)
            if (selected(g.name, argc, argv)) g.run(responder);
        RAKO_UnInit();
    } catch (const std::exception& e) {
        RAKO_UnInit();
        std::fprintf(stderr, "rako_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
