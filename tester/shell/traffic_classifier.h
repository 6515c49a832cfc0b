// How a traffic-log entry becomes a log line: its tag (columns 12 to 16) and,
// for answers, a remote status name at column 42 decide the level; target-
// agent entries go to the Vantor page's log instead of the main log.
#pragma once

#include <cstdint>
#include <string_view>

namespace rako::tester {

enum class TrafficRoute { MainLog, VantorLog };

struct TrafficClass {
    TrafficRoute route;
    int32_t level;
};

TrafficClass classify_traffic(std::string_view entry);

}  // namespace rako::tester
