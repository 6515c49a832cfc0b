#include "sim/chaos.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "RAKO.h"
#include "sim/session/outbox.h"

namespace rako::sim {

bool Chaos::Chance(int percent) { return on_ && int(random_() % 100) < percent; }

int Chaos::Between(int low, int high) { return low + int(random_() % uint64_t(high - low + 1)); }

int Chaos::StartupDelayMs() { return on_ ? Between(0, 300) : 0; }

// Mostly quick, now and then slow, always well within the host's 5 s.
int Chaos::AnswerDelayMs() {
    if (!Chance(15)) return 0;
    return Chance(10) ? Between(100, 400) : Between(1, 30);
}

bool Chaos::OmitDetail() { return Chance(40); }

void Chaos::MaybeNotify(Outbox& out, bool ahead) {
    if (!Chance(15)) return;
    bool callback = Chance(50);
    std::string_view text = callback ? "chaos: callback" : "chaos: agent version not checked";
    Bytes data(text.begin(), text.end());
    data.push_back(0);
    Message m = notification_msg(callback ? DBG_CALLBACK : VNT_INCOMPATIBLE, data);
    if (ahead)
        out.SendAhead(m);
    else
        out.Send(m);
}

// Half to one and a half times what the command line asks, so that a host
// that asked for a slow build still sees one.
int Chaos::PaceMs(int configured) { return on_ ? Between(configured / 2, configured * 3 / 2) : configured; }

uint32_t Chaos::DownloadStep() { return on_ ? uint32_t(Between(2, 10)) : 20; }

std::optional<size_t> Chaos::BreakpointComparators() {
    if (on_ && !comparators_) comparators_ = size_t(Between(6, 8));
    return comparators_;
}

std::optional<uint64_t> chaos_seed_from_environment() {
    const char* text = std::getenv("RAKO_SIM_CHAOS");
    if (!text || !*text) return std::nullopt;
    std::string_view s = text;
    uint64_t seed = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), seed);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return seed;
}

}  // namespace rako::sim
