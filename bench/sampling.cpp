/*
 * Gives each contender one round in turn, over and over, and reduces its figures to their median.
 */
#include "sampling.h"

#include <algorithm>

namespace rako::bench {

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::vector<double> alternate(int rounds, const std::vector<Round>& contenders) {
    std::vector<std::vector<double>> figures(contenders.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t c = 0; c < contenders.size(); ++c) figures[c].push_back(contenders[c]());
    std::vector<double> medians;
    for (auto& f : figures) {
        // For an even number of rounds this is the upper of the two middle figures. rounds must be
        // above 0.
        std::nth_element(f.begin(), f.begin() + f.size() / 2, f.end());
        medians.push_back(f[f.size() / 2]);
    }
    return medians;
}

}  // namespace rako::bench
