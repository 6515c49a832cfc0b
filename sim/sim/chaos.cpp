#include "sim/chaos.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "RAKO.h"
#include "sim/session/outbox.h"

namespace rako::sim {

bool Chaos::chance(int percent) { return on_ && int(random_() % 100) < percent; }

int Chaos::between(int low, int high) { return low + int(random_() % uint64_t(high - low + 1)); }

int Chaos::startup_delay_ms() { return on_ ? between(0, 300) : 0; }

// Mostly quick, now and then slow, always well within the host's 5 s.
int Chaos::answer_delay_ms() {
    if (!chance(15)) return 0;
    return chance(10) ? between(100, 400) : between(1, 30);
}

bool Chaos::omit_detail() { return chance(40); }

void Chaos::maybe_notify(Outbox& out, bool ahead) {
    if (!chance(15)) return;
    bool callback = chance(50);
    std::string_view text = callback ? "chaos: callback" : "chaos: agent version not checked";
    Bytes data(text.begin(), text.end());
    data.push_back(0);
    Message m = notification_msg(callback ? DBG_CALLBACK : VNT_INCOMPATIBLE, data);
    if (ahead)
        out.send_ahead(m);
    else
        out.send(m);
}

// Half to one and a half times what the command line asks, so that a host
// that asked for a slow build still sees one.
int Chaos::pace_ms(int configured) { return on_ ? between(configured / 2, configured * 3 / 2) : configured; }

uint32_t Chaos::download_step() { return on_ ? uint32_t(between(2, 10)) : 20; }

std::optional<size_t> Chaos::breakpoint_comparators() {
    if (on_ && !comparators_) comparators_ = size_t(between(6, 8));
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
