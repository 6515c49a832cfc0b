#include "sim/session/messages.h"

#include <memory>

#include "RAKO.h"

#include "protocol/wire.h"
#include "server/wire_server.h"

namespace rako::sim {

namespace {

Message bytes_of(const DRWIRE_MSG& m) {
    const auto* p = reinterpret_cast<const unsigned char*>(&m);
    return Message(p, p + wire::total_size(m));
}

// One buffer for every message built: a message is copied out at its own
// size, so a long list costs no full-size buffer per item.
template <class Fill>
Message build(Fill fill) {
    static const auto kM = std::make_unique<DRWIRE_MSG>();
    fill(*kM);
    return bytes_of(*kM);
}

}  // namespace

Message response_msg(uint32_t command, uint32_t status, const Bytes& payload) {
    return build(
        [&](DRWIRE_MSG& m) { server::make_response(m, command, status, payload.data(), uint32_t(payload.size())); });
}

Message detail_msg(uint32_t code, uint32_t command, uint32_t status, std::string_view text) {
    return build([&](DRWIRE_MSG& m) { server::make_detail(m, code, command, status, text); });
}

Message report_msg(uint32_t kind, uint32_t status, const Bytes& payload) {
    return build(
        [&](DRWIRE_MSG& m) { server::make_report(m, kind, status, payload.data(), uint32_t(payload.size())); });
}

Message text_report_msg(uint32_t kind, uint32_t status, std::string_view text) {
    return detail_msg(ASYNC_MSG, kind, status, text);
}

Bytes sstr_bytes(std::string_view text, size_t room) {
    text = fit_text(text, room - 4);
    return ByteWriter().U32(uint32_t(text.size())).Cstr(text).Take();
}

Message progress_msg(uint32_t kind, uint32_t value, std::string_view text) {
    text = fit_text(text, wire::kMaxData - wire::kDetailTextOffset);
    ByteWriter w;
    w.U32(kind).U32(0).U32(value).U32(0).U32(uint32_t(text.size())).Cstr(text);
    return notification_msg(ASYNC_MSG, w.Take());
}

Message notification_msg(uint32_t code, const Bytes& data) {
    return build([&](DRWIRE_MSG& m) { server::make_notification(m, code, data.data(), uint32_t(data.size())); });
}

Message item_msg(uint32_t code, uint32_t status, const Bytes& payload) {
    ByteWriter w;
    w.U32(code).U32(status).Raw(payload.data(), payload.size());
    return notification_msg(code, w.Take());
}

Message build_output_msg(std::string_view line) {
    // nLen counts the text only; the NUL behind it helps readers that take
    // the text as a C string.
    line = fit_text(line, wire::kMaxData - 8);
    ByteWriter w;
    w.U32(uint32_t(line.size())).U32(0).Cstr(line);
    return notification_msg(PRJ_BUILD_OUTPUT, w.Take());
}

Message build_complete_msg(uint32_t code) {
    ByteWriter w;
    w.U32(0).U32(code);
    return notification_msg(PRJ_BUILD_COMPLETE, w.Take());
}

}  // namespace rako::sim
