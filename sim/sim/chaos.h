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

    bool On() const { return on_; }
    // Milliseconds before the server listens.
    int StartupDelayMs();
    // Milliseconds the IDE takes before it answers a command.
    int AnswerDelayMs();
    // Whether a failure's answer leaves its detail text out.
    bool OmitDetail();
    // Sometimes sends a notification that depends on no command
    // (DBG_CALLBACK or VNT_INCOMPATIBLE): ahead of a response, or between
    // the items of an enumeration.
    void MaybeNotify(Outbox& out, bool ahead);
    // The time between two build lines or progress steps, around the configured one.
    int PaceMs(int configured);
    // The percentage one download progress step covers (100 / steps).
    uint32_t DownloadStep();
    // How many breakpoints the target's comparators hold; none: no limit.
    std::optional<size_t> BreakpointComparators();

  private:
    bool Chance(int percent);
    int Between(int low, int high);

    bool on_ = false;
    std::mt19937_64 random_;
    std::optional<size_t> comparators_;
};

// The seed of --chaos, or else of the RAKO_SIM_CHAOS environment variable
// (so that a simulator the library launches with -j and -s only takes it).
std::optional<uint64_t> chaos_seed_from_environment();

}  // namespace rako::sim
