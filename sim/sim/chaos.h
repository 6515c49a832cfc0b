// Protocol-legal variation on purpose (--chaos SEED): what the IDE is free
// to do and the simulator otherwise never does, drawn from the seed, so
// that hosts meet it in their tests. The same seed and the same commands
// give the same run. Each variation is listed in sim/README.md.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

#include "sim/session/messages.h"

namespace rako::sim {

class Outbox;

class Chaos {
  public:
    Chaos() = default;
    explicit Chaos(uint64_t seed) : on_(true), random_(seed) {}

    bool on() const { return on_; }
    // Milliseconds before the server listens.
    int startup_delay_ms();
    // Milliseconds the IDE takes before it answers a command.
    int answer_delay_ms();
    // Whether a failure's answer leaves its detail text out.
    bool omit_detail();
    // Sometimes sends a notification that depends on no command
    // (DBG_CALLBACK or VNT_INCOMPATIBLE): ahead of a response, or between
    // the items of an enumeration.
    void maybe_notify(Outbox& out, bool ahead);
    // The time between two build lines or progress steps, around the configured one.
    int pace_ms(int configured);
    // The percentage one download progress step covers (100 / steps).
    uint32_t download_step();
    // How many breakpoints the target's comparators hold; none: no limit.
    std::optional<size_t> breakpoint_comparators();

  private:
    bool chance(int percent);
    int between(int low, int high);

    bool on_ = false;
    std::mt19937_64 random_;
    std::optional<size_t> comparators_;
};

// The seed of --chaos, or else of the RAKO_SIM_CHAOS environment variable
// (so that a simulator the library launches with -j and -s only takes it).
std::optional<uint64_t> chaos_seed_from_environment();

}  // namespace rako::sim
