#include "sim/session/outbox.h"

#include <cstdio>

#include "protocol/wire.h"
#include "server/wire_server.h"
#include "sim/log.h"

namespace rako::sim {

void Outbox::attach(server::Stream* stream) {
    stream_ = stream;
    held_ = false;
    pending_.clear();
}

void Outbox::send(const Message& m) {
    if (held_) {
        pending_.push_back(m);
    } else {
        write(m);
    }
}

void Outbox::release_after(const Message& first) {
    held_ = false;
    write(first);
    for (const auto& m : pending_) write(m);
    pending_.clear();
}

void Outbox::release_nothing() {
    held_ = false;
    pending_.clear();
}

void Outbox::close_stream() {
    if (stream_) stream_->Close();
}

void Outbox::write(const Message& m) {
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
