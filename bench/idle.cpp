#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "connection.h"
#include "figures.h"
#include "process_stats.h"
#include "raw_client.h"
#include "report.h"
#include "sampling.h"

namespace rako::bench {

namespace {

constexpr int kConnections = 10;
constexpr auto kIdlePeriod = std::chrono::seconds(3);
// Lets the threads of new connections reach their blocking waits.
constexpr auto kSettle = std::chrono::milliseconds(200);

double kib(size_t bytes) { return double(bytes) / 1024.0; }

// Resident bytes added by making `count` more of T beside `keep`.
template <class T>
double added_kib(std::vector<std::unique_ptr<T>>& keep, int count, int port) {
    size_t before = resident_bytes();
    for (int i = 0; i < count; ++i) keep.push_back(std::make_unique<T>(port));
    std::this_thread::sleep_for(kSettle);
    return kib(resident_bytes() - before);
}

}  // namespace

// Less than 2 MB of resident memory per idle connection.
constexpr Goal kPerConnectionGoal{Goal::kBelow, 2048};

void idle_figures(Responder& responder) {
    // The reference: plain streams cost the responder a thread each, which
    // every library connection also brings. They stay open so that the
    // library's threads cannot reuse their stacks.
    std::vector<std::unique_ptr<RawClient>> raw;
    double raw_kib = added_kib(raw, kConnections, responder.Port());

    std::vector<std::unique_ptr<Connection>> lib;
    double one_kib = added_kib(lib, 1, responder.Port());
    double ten_kib = one_kib + added_kib(lib, kConnections - 1, responder.Port());
    report("rss_raw_connection_kib", raw_kib / kConnections, 0);
    report("rss_one_connection_kib", one_kib, 0, kPerConnectionGoal);
    report("rss_ten_connections_kib", ten_kib, 0);
    report("rss_per_connection_kib", ten_kib / kConnections, 0, kPerConnectionGoal);

    double cpu_before = process_cpu_seconds();
    auto start = Clock::now();
    std::this_thread::sleep_for(kIdlePeriod);
    double wall = seconds_since(start);
    report("idle_cpu_percent_of_core", (process_cpu_seconds() - cpu_before) / wall * 100.0, 4, {Goal::kBelow, 0.1});
}

}  // namespace rako::bench
