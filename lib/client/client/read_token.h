// Who may read the connection's socket, and with it its framer and stage:
// the worker, or the command that waits for its response, never both. A
// command never waits for the token (it lets the worker deliver instead);
// the worker parks while a command holds it and is woken when it is let go.
// A capability: what it guards says so (GUARDED_BY), and the analysis
// checks that every use holds it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/thread_annotations.h"

namespace rako {

class CAPABILITY("read token") ReadToken {
  public:
    // True: the worker holds the token. False: a command holds it and will
    // report at its release that the worker waits to be woken.
    [[nodiscard]] bool ClaimForWorker() TRY_ACQUIRE(true);
    void ReleaseByWorker() RELEASE();
    // False when the worker holds it.
    [[nodiscard]] bool ClaimForCommand() TRY_ACQUIRE(true);
    // True when the worker parked meanwhile and must be woken.
    [[nodiscard]] bool ReleaseByCommand() RELEASE();

  private:
    static constexpr uint32_t kFree = 0;
    static constexpr uint32_t kWorker = 1;
    static constexpr uint32_t kCommand = 2;
    static constexpr uint32_t kParked = 4;  // with kCommand: the worker sleeps until the release
    // The holder's reads and writes of what the token guards happen before
    // the next holder's: every change is an acquire-release exchange.
    std::atomic<uint32_t> state_{kFree};
};

}  // namespace rako
