#include "sim/target/serial_channels.h"

namespace rako::sim {

void SerialChannels::Emit(uint16_t channel, std::string_view text) {
    if (!Exists(channel)) return;
    std::string& p = pending_[channel];
    p.append(text);
    if (p.size() > kCapacity) p.erase(0, p.size() - kCapacity);
}

std::string SerialChannels::Take(uint16_t channel, size_t max) {
    if (!Exists(channel)) return {};
    std::string& p = pending_[channel];
    size_t n = p.size() < max ? p.size() : max;
    std::string out = p.substr(0, n);
    p.erase(0, n);
    return out;
}

void SerialChannels::Clear() {
    for (auto& p : pending_) p.clear();
}

}  // namespace rako::sim
