// Timing for the figures: contenders run in alternating rounds and each
// keeps its median round, so that drift of the machine (clock frequency,
// other load) falls on all of them alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace rako::bench {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start);

// One round of one contender: returns its figure for that round.
using Round = std::function<double()>;
// The median figure of each contender over `rounds` alternating rounds.
std::vector<double> alternate(int rounds, const std::vector<Round>& contenders);

// Mean microseconds per call of op over n calls.
template <class Op>
double microseconds_per_call(int n, Op&& op) {
    auto start = Clock::now();
    for (int i = 0; i < n; ++i) op();
    return seconds_since(start) * 1e6 / n;
}

}  // namespace rako::bench
