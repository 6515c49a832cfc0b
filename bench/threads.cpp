/*
 * Measures how many commands per second one thread gets, then eight threads sharing one
 * connection, then eight threads with a connection apiece. The three cases run through alternate,
 * and the later two are also reported relative to the first; the last ratio has a goal of at least
 * 4.
 */
#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "connection.h"
#include "figures.h"
#include "report.h"
#include "sampling.h"

namespace rako::bench {

namespace {

constexpr int kRounds = 5;
constexpr int kThreads = 8;
constexpr auto kRunTime = std::chrono::milliseconds(500);

// Commands per second from one thread per entry of `handles`, all started
// together and stopped together.
double commands_per_second(const std::vector<int32_t>& handles) {
    // The extra count is the timing thread's: with 8 handles the latch opens at the ninth arrival,
    // so the clock starts once the workers stand ready.
    std::latch ready(std::ptrdiff_t(handles.size()) + 1);
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> total{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int32_t h : handles) {
        threads.emplace_back([&, h] {
            uint64_t done = 0;
            ready.arrive_and_wait();
            while (!stop.load(std::memory_order_relaxed)) {
                if (RAKO_GEN_UI_LOCK(h) != RAKO_STATUS_SUCCESS) failed = true;
                ++done;
            }
            // Workers count in a local and add it once at the end, so the shared counter costs
            // nothing while commands are being timed.
            total += done;
        });
    }
    ready.arrive_and_wait();
    auto start = Clock::now();
    std::this_thread::sleep_for(kRunTime);
    stop = true;
    for (auto& t : threads) t.join();
    // Read after the joins because commands in flight when stop is set still count towards total.
    double seconds = seconds_since(start);
    expect_success(failed ? RAKO_STATUS_FAILED : RAKO_STATUS_SUCCESS, "RAKO_GEN_UI_LOCK from many threads");
    return double(total) / seconds;
}

}  // namespace

void thread_figures(Responder& responder) {
    std::vector<std::unique_ptr<Connection>> connections;
    for (int i = 0; i < kThreads; ++i) connections.push_back(std::make_unique<Connection>(responder.Port()));
    std::vector<int32_t> one(kThreads, connections[0]->Handle());
    std::vector<int32_t> each;
    for (auto& c : connections) each.push_back(c->Handle());

    auto f = alternate(kRounds, {[&] { return commands_per_second({each[0]}); },
                                 [&] { return commands_per_second(one); }, [&] { return commands_per_second(each); }});
    report("threads_single_per_s", f[0], 0);
    report("threads_8_on_one_connection_per_s", f[1], 0);
    report("threads_8_on_one_connection_ratio", f[1] / f[0], 2);
    report("threads_8_on_8_connections_per_s", f[2], 0);
    report("threads_8_on_8_connections_ratio", f[2] / f[0], 2, {Goal::kAtLeast, 4});
}

}  // namespace rako::bench
