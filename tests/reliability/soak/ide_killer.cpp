/*
 * Goes round the connections, kills the IDE of one, waits until the library has a new one
 * answering and sets the connection up again. Host threads learn of the kill through ready and
 * epoch, and the session lock keeps them out during the set-up. A failed restore is counted and
 * noted, and the round goes on.
 */
#include "ide_killer.h"

#include <mutex>
#include <string>
#include <thread>

#include "process_tools.h"

namespace rako::soak {

namespace {

using Clock = std::chrono::steady_clock;

template <class Cond>
bool eventually(Cond cond, std::chrono::milliseconds limit) {
    for (auto end = Clock::now() + limit; !cond();) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The IDE process the library started for this connection, or 0.
uint32_t ide_process(const SoakConnection& c) {
    return test::find_process_with_args({RAKO_SIM_PROGRAM, "-s" + std::to_string(c.Port())});
}

void kill_and_restore(SoakConnection& c, Figures& f) {
    const uint32_t pid = ide_process(c);
    if (pid == 0) {
        f.restore_failures++;
        f.Note("no IDE process found for connection " + std::to_string(c.Index()));
        return;
    }
    // Read before the kill, so that a loss reported at once still counts as new in the wait below.
    const uint32_t disconnects = c.Disconnects();
    // Readiness first, then the epoch: see the host threads' sequences.
    c.ready = false;
    c.epoch++;
    test::kill_process(pid);
    f.ide_kills++;
    // The library reports the loss, starts a new IDE and connects to it.
    bool back =
        eventually([&] { return c.Disconnects() > disconnects; }, std::chrono::seconds(5)) &&
        eventually([&] { return RAKO_GEN_UI_LOCK(c.Handle()) == RAKO_STATUS_SUCCESS; }, std::chrono::seconds(15));
    std::string what = "restart";
    // Locked only after the waits: host threads hold the session shared while their commands fail,
    // and the set-up must wait for them to let go.
    std::unique_lock<std::shared_mutex> g(c.session);
    if (back && c.SetUp(what)) {
        c.ready = true;
        return;
    }
    f.restore_failures++;
    f.Note(what + " failed after the kill on connection " + std::to_string(c.Index()));
}

}  // namespace

void run_ide_killer(std::vector<std::unique_ptr<SoakConnection>>& connections, std::chrono::milliseconds interval,
                    Clock::time_point deadline, Figures& f) {
    for (size_t next = 0;; next = (next + 1) % connections.size()) {
        auto wake = Clock::now() + interval;
        // No kill starts at or after the deadline, but a restore already begun is finished.
        if (wake >= deadline) return;
        std::this_thread::sleep_until(wake);
        kill_and_restore(*connections[next], f);
    }
}

}  // namespace rako::soak
