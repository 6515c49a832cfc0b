#include "target_output.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "session.h"

namespace rako::cli {

namespace {
constexpr uint32_t kReadSize = 4096;
constexpr size_t kHeaderSize = offsetof(SERIO, aBytes);
}  // namespace

void TargetOutput::poll() {
    for (int channel = 0; channel < kChannels; ++channel)
        if (!refused_[size_t(channel)]) read_channel(channel);
}

void TargetOutput::finish() {
    poll();
    for (int channel = 0; channel < kChannels; ++channel) {
        std::string& rest = pending_[size_t(channel)];
        if (!rest.empty()) print(channel, rest);
        rest.clear();
    }
}

void TargetOutput::read_channel(int channel) {
    std::vector<unsigned char> buf(kHeaderSize + kReadSize, 0);
    SERIO* io = reinterpret_cast<SERIO*>(buf.data());
    io->nChannel = uint16_t(channel);
    io->nCount = kReadSize;
    const int32_t r = RAKO_DBG_SERIAL_GET(session_.handle(), io, uint32_t(buf.size()));
    if (r == RAKO_STATUS_COMMAND_ERROR) {
        // A channel the target does not have, or an IDE that serves none
        // while the target runs: the run goes on without it.
        refused_[size_t(channel)] = true;
        return;
    }
    session_.check(r, "reading serial channel " + std::to_string(channel));
    const size_t count = std::min<size_t>(io->nCount, kReadSize);
    std::string& pending = pending_[size_t(channel)];
    pending.append(reinterpret_cast<const char*>(buf.data() + kHeaderSize), count);
    for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        std::string line = pending.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pending.erase(0, end + 1);
        print(channel, line);
    }
}

void TargetOutput::print(int channel, const std::string& line) {
    session_.out().result("output", channel == 0 ? line : "[" + std::to_string(channel) + "] " + line,
                          {{"channel", int64_t(channel)}, {"text", line}});
}

}  // namespace rako::cli
