#include "traffic_classifier.h"

#include "notifications.h"

namespace rako::tester {

namespace {
constexpr size_t kTagColumn = 12;
constexpr size_t kSummaryColumn = 42;
constexpr std::string_view kStatusMark = "[DR_S";  // a remote status name opens the summary

struct Rule {
    size_t min_length;     // the entry must be at least this long
    std::string_view tag;  // at kTagColumn
    TrafficRoute route;
    int32_t level;
    int32_t status_level;  // level when the summary is a status name; -1: not looked at
};

// In order; the first rule that matches decides.
constexpr Rule kRules[] = {
    {17, "[-->]", TrafficRoute::MainLog, LEVEL_MESSAGE, -1},
    {17, "[T->]", TrafficRoute::MainLog, LEVEL_TRACE, -1},
    {17, "[<-T]", TrafficRoute::MainLog, LEVEL_TRACE, -1},
    {17, "[VNT]", TrafficRoute::VantorLog, LEVEL_MESSAGE, -1},
    {45, "[<--]", TrafficRoute::MainLog, LEVEL_COMMENT, LEVEL_ERROR},
    {45, "[<==]", TrafficRoute::MainLog, LEVEL_WARNING, LEVEL_ERROR},
};

bool at(std::string_view entry, size_t column, std::string_view text) {
    return entry.size() >= column + text.size() && entry.substr(column, text.size()) == text;
}
}  // namespace

TrafficClass classify_traffic(std::string_view entry) {
    for (const Rule& rule : kRules) {
        if (entry.size() < rule.min_length || !at(entry, kTagColumn, rule.tag)) continue;
        const bool failed = rule.status_level >= 0 && at(entry, kSummaryColumn, kStatusMark);
        return {rule.route, failed ? rule.status_level : rule.level};
    }
    return {TrafficRoute::MainLog, LEVEL_ERROR};
}

}  // namespace rako::tester
