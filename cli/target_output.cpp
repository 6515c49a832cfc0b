#include "target_output.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "session.h"

namespace rako::cli {

namespace {
constexpr uint32_t kReadSize = 4096;
constexpr size_t kHeaderSize = offsetof(SERIO, aBytes);

// Length of the well-formed UTF-8 sequence at text[at] of a printable
// character; 0 for a control character or bytes that are not UTF-8.
size_t printable_at(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return i < text.size() ? (unsigned char)text[i] : 0u; };
    const auto follows = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) {
        return byte(i) >= lo && byte(i) <= hi;
    };
    const unsigned c = byte(at);
    if (c >= 0x20 && c < 0x7F) return 1;
    if (c == 0xC2) return follows(at + 1, 0xA0) ? 2 : 0;  // not the C1 controls
    if (c > 0xC2 && c <= 0xDF) return follows(at + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // Neither overlong forms nor surrogates.
        const bool second = c == 0xE0   ? follows(at + 1, 0xA0)
                            : c == 0xED ? follows(at + 1, 0x80, 0x9F)
                                        : follows(at + 1);
        return second && follows(at + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const bool second = c == 0xF0   ? follows(at + 1, 0x90)
                            : c == 0xF4 ? follows(at + 1, 0x80, 0x8F)
                                        : follows(at + 1);
        return second && follows(at + 2) && follows(at + 3) ? 4 : 0;
    }
    return 0;
}

// For a terminal or a log: printable characters as they are, every other
// byte as '.', so that none can move the cursor or garble what follows.
std::string visible(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        if (const size_t n = printable_at(text, at)) {
            shown.append(text, at, n);
            at += n;
        } else {
            shown += '.';
            ++at;
        }
    }
    return shown;
}

}  // namespace

TargetOutput::TargetOutput(Session& s) : session_(s) { session_.CollectAgentMessages(true); }

TargetOutput::~TargetOutput() { session_.CollectAgentMessages(false); }

void TargetOutput::Poll() {
    // The IDE answers after every notification it sent before: once it
    // has answered, what the agent said until now has arrived.
    bool asked = false;
    for (int channel = 0; channel < kChannels; ++channel) {
        if (refused_[size_t(channel)]) continue;
        ReadChannel(channel);
        asked = true;
    }
    if (!asked) {
        int32_t running = 0;
        session_.Check(RAKO_DBG_STATUS(session_.Handle(), &running), "asking whether the target runs");
    }
    for (const AgentMessage& m : session_.TakeAgentMessages()) Print(m);
}

void TargetOutput::Finish() {
    Poll();
    for (int channel = 0; channel < kChannels; ++channel) {
        std::string& rest = pending_[size_t(channel)];
        if (!rest.empty()) Print(channel, rest);
        rest.clear();
    }
}

void TargetOutput::ReadChannel(int channel) {
    std::vector<unsigned char> buf(kHeaderSize + kReadSize, 0);
    SERIO* io = reinterpret_cast<SERIO*>(buf.data());
    io->nChannel = uint16_t(channel);
    io->nCount = kReadSize;
    const int32_t r = RAKO_DBG_SERIAL_GET(session_.Handle(), io, uint32_t(buf.size()));
    if (r == RAKO_STATUS_COMMAND_ERROR) {
        // A channel the target does not have, or an IDE that serves none
        // while the target runs: the run goes on without it.
        refused_[size_t(channel)] = true;
        return;
    }
    session_.Check(r, "reading serial channel " + std::to_string(channel));
    const size_t count = std::min<size_t>(io->nCount, kReadSize);
    std::string& pending = pending_[size_t(channel)];
    pending.append(reinterpret_cast<const char*>(buf.data() + kHeaderSize), count);
    for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        std::string line = pending.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pending.erase(0, end + 1);
        Print(channel, line);
    }
}

void TargetOutput::Print(int channel, const std::string& line) {
    session_.Out().Result("output", channel == 0 ? line : "[" + std::to_string(channel) + "] " + line,
                          {{"channel", int64_t(channel)}, {"text", line}});
}

void TargetOutput::Print(const AgentMessage& m) {
    session_.Out().Result("agent-message", "[agent] " + visible(m.text),
                          {{"sequence", int64_t(m.sequence)}, {"text", m.text}});
}

}  // namespace rako::cli
