#include "sim/session/outbox.h"

#include <cstdio>

#include "protocol/wire.h"
#include "server/wire_server.h"
#include "sim/log.h"

namespace rako::sim {

void Outbox::Attach(server::Stream* stream) {
    stream_ = stream;
    held_ = false;
    pending_.clear();
}

void Outbox::Send(const Message& m) {
    if (held_) {
        pending_.push_back(m);
    } else {
        Write(m);
    }
}

void Outbox::ReleaseAfter(const Message& first) {
    held_ = false;
    Write(first);
    for (const auto& m : pending_) Write(m);
    pending_.clear();
}

void Outbox::ReleaseNothing() {
    held_ = false;
    pending_.clear();
}

void Outbox::CloseStream() {
    if (stream_) stream_->Close();
}

void Outbox::Write(const Message& m) {
    if (log_enabled(LogLevel::Trace) && m.size() >= wire::kHeaderSize) {
        char line[96];
        uint32_t code = wire::load_u32(m.data() + 4);
        uint32_t word = m.size() >= wire::kHeaderSize + 4 ? wire::load_u32(m.data() + wire::kHeaderSize) : 0;
        std::snprintf(line, sizeof line, "send code 0x%04X word 0x%04X, %zu bytes", code, word, m.size());
        log_line(LogLevel::Trace, line);
    }
    if (stream_) stream_->SendBytes(m.data(), m.size());
}

}  // namespace rako::sim
