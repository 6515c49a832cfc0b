// The device's serial channels as the host sees them: what the program
// wrote waits to be read; what the host puts loops back on the same
// channel, as with a UART in loopback.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rako::sim {

class SerialChannels {
  public:
    static constexpr uint16_t kChannels = 4;
    // What a channel keeps unread; older characters are dropped.
    static constexpr size_t kCapacity = 64 * 1024;

    static bool Exists(uint16_t channel) { return channel < kChannels; }
    void Emit(uint16_t channel, std::string_view text);
    // Up to max characters, oldest first.
    std::string Take(uint16_t channel, size_t max);
    void Put(uint16_t channel, std::string_view bytes) { Emit(channel, bytes); }
    void Clear();

  private:
    std::array<std::string, kChannels> pending_;
};

}  // namespace rako::sim
