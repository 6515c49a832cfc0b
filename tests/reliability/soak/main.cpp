// The soak: ten connections to simulated IDEs that the library launched,
// four host threads on each, one IDE killed and restarted every few
// seconds; then a phase against an IDE that answers some commands only
// after their time-out. Prints its figures as "name: value" lines; exits non-zero when a
// command failed that no kill explains, an answer went to the wrong
// command, memory read back differs, or resident memory kept growing.
//
// RAKO_SOAK_SECONDS sets the duration (default 60).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "connection.h"
#include "figures.h"
#include "ide_killer.h"
#include "late_answers.h"
#include "process_stats.h"
#include "workload.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace rako::soak;

constexpr int kConnections = RAKO_MAX_CONNECTIONS;
constexpr int kThreadsPerConnection = 4;
constexpr auto kKillInterval = std::chrono::milliseconds(3000);
// Beyond the duration: closing takes about 5 s per connection (in parallel).
constexpr auto kStuckAfter = std::chrono::seconds(150);

int soak_seconds() {
    const char* v = std::getenv("RAKO_SOAK_SECONDS");
    int s = v ? std::atoi(v) : 0;
    return s > 0 ? s : 60;
}

// A quarter of the soak, and long enough for a few late answers.
std::chrono::seconds late_phase_duration(int seconds) { return std::chrono::seconds(std::max(15, seconds / 4)); }

// Runs f(i) for every i on threads of its own and waits for all.
template <class F>
void on_each(int n, F f) {
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) threads.emplace_back(f, i);
    for (auto& t : threads) t.join();
}

}  // namespace

int main() {
    const int seconds = soak_seconds();
    Figures f;
    f.resident_start = rako::bench::resident_bytes();
    // A hang is a failure too, and must not wait for an outer time-out.
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds) + late_phase_duration(seconds) + kStuckAfter);
        std::printf("soak: stuck, still running %lld s after its end\n", (long long)kStuckAfter.count());
        std::fflush(stdout);
        std::_Exit(2);
    }).detach();

    if (RAKO_Init(0, 0) != RAKO_STATUS_SUCCESS) return 1;
    const auto work = std::filesystem::temp_directory_path() / ("rako_soak_" + std::to_string(::getpid()));
    std::vector<std::unique_ptr<SoakConnection>> connections;
    for (int i = 0; i < kConnections; ++i) connections.push_back(std::make_unique<SoakConnection>(i, work));
    bool started = true;
    on_each(kConnections, [&](int i) {
        SoakConnection& c = *connections[size_t(i)];
        std::string what = "open";
        if (c.Open() && c.SetUp(what)) {
            c.ready = true;
        } else {
            std::printf("soak: %s failed on connection %d\n", what.c_str(), i);
            started = false;
        }
    });
    if (started) {
        f.resident_loaded = rako::bench::resident_bytes();
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        std::thread killer([&] { run_ide_killer(connections, kKillInterval, deadline, f); });
        on_each(kConnections * kThreadsPerConnection, [&](int i) {
            run_host_thread(*connections[size_t(i / kThreadsPerConnection)], i % kThreadsPerConnection, deadline, f);
        });
        killer.join();
        f.resident_end = rako::bench::resident_bytes();
        for (const auto& c : connections) f.disconnect_notifications += c->Disconnects();
    }
    on_each(kConnections, [&](int i) { connections[size_t(i)]->Close(); });
    if (started) run_late_answer_phase(late_phase_duration(seconds), f);
    RAKO_UnInit();
    connections.clear();
    std::error_code ec;
    std::filesystem::remove_all(work, ec);

    f.Print(seconds);
    const bool passed = started && f.Passed();
    std::printf("soak: %s\n", passed ? "passed" : "FAILED");
    return passed ? 0 : 1;
}
