// Hosts that run each command on a thread of its own (thread pools, a
// thread per test): what 100000 short-lived threads, one command each, add
// to resident memory, and what a new thread's command then costs beside the
// same command on a connection no such threads have used.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "connection.h"
#include "figures.h"
#include "process_stats.h"
#include "report.h"
#include "sampling.h"

namespace rako::bench {

namespace {

constexpr int kThreads = 100000;
// Threads before resident memory is first read: the allocator and the
// thread machinery settle first.
constexpr int kWarmUp = 10000;
// Timed commands, each from a new thread, alternating between the two
// connections so that the machine's drift falls on both alike.
constexpr int kSamples = 1000;

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Microseconds of one command from a thread of its own.
double command_on_new_thread(int32_t handle, std::atomic<bool>& failed) {
    double us = 0;
    std::thread([&] {
        auto start = Clock::now();
        if (RAKO_GEN_UI_LOCK(handle) != RAKO_STATUS_SUCCESS) failed = true;
        us = seconds_since(start) * 1e6;
    }).join();
    return us;
}

}  // namespace

void thread_churn_figures(Responder& responder) {
    Connection churned(responder.Port());
    Connection fresh(responder.Port());
    std::atomic<bool> failed{false};
    size_t resident_after_warm_up = 0;
    for (int i = 0; i < kThreads; ++i) {
        if (i == kWarmUp) resident_after_warm_up = resident_bytes();
        command_on_new_thread(churned.Handle(), failed);
    }
    const size_t resident_end = resident_bytes();
    std::vector<double> on_churned, on_fresh;
    for (int i = 0; i < kSamples; ++i) {
        on_churned.push_back(command_on_new_thread(churned.Handle(), failed));
        on_fresh.push_back(command_on_new_thread(fresh.Handle(), failed));
    }
    expect_success(failed ? RAKO_STATUS_FAILED : RAKO_STATUS_SUCCESS, "RAKO_GEN_UI_LOCK from short-lived threads");

    const size_t grown = resident_end > resident_after_warm_up ? resident_end - resident_after_warm_up : 0;
    const double churned_us = median(on_churned), fresh_us = median(on_fresh);
    // A record kept per thread would add some 90 MB; flat is well below 1 MB.
    report("thread_churn_rss_kib", double(grown) / 1024.0, 0, {Goal::kBelow, 1024});
    report("thread_churn_command_us", churned_us, 1);
    report("thread_churn_command_fresh_us", fresh_us, 1);
    report("thread_churn_command_ratio", churned_us / fresh_us, 2, {Goal::kAtMost, 1.5});
}

}  // namespace rako::bench
