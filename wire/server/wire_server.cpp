#include "server/wire_server.h"

#include <cstring>

#include "protocol/wire.h"
#include "server/send_limit.h"

namespace rako::server {

Stream::Stream(platform::Socket s) : socket_(s) {}

Stream::~Stream() {
    Close();
    if (socket_ != platform::kNoSocket) platform::close_socket(socket_);
}

bool Stream::Open() const { return open_.load() && socket_ != platform::kNoSocket; }

void Stream::Close() {
    if (open_.exchange(false) && socket_ != platform::kNoSocket) platform::shutdown_socket(socket_);
    waker_.Wake();
}

Stream::Read Stream::ReadMessage(DRWIRE_MSG& out, int timeout_ms) {
    reader_.Next();
    uint32_t start = platform::tick_ms();
    for (;;) {
        while (stage_pos_ < stage_len_) {
            stage_pos_ += reader_.Feed(stage_ + stage_pos_, stage_len_ - stage_pos_);
            if (reader_.GetState() == wire::FrameReader::State::Error) return Read::Broken;
            if (reader_.GetState() == wire::FrameReader::State::Complete) {
                std::memcpy(&out, &reader_.Message(), reader_.Message().nTotalLen);
                return Read::Message;
            }
        }
        if (!Open()) return Read::Closed;
        int wait = -1;
        if (timeout_ms >= 0) {
            // A spent time-out still polls once, so a zero time-out reads
            // what is already waiting instead of never looking.
            uint32_t spent = platform::tick_ms() - start;
            wait = spent >= uint32_t(timeout_ms) ? 0 : timeout_ms - int(spent);
        }
        auto r = waker_.Wait(socket_, wait);
        if (r == platform::Waker::Result::Timeout) return Read::Timeout;
        if (r == platform::Waker::Result::Error) return Read::Closed;
        if (r == platform::Waker::Result::Woken) continue;
        long n = platform::receive_some(socket_, stage_, sizeof stage_);
        if (n <= 0) return Read::Closed;
        stage_len_ = size_t(n);
        stage_pos_ = 0;
    }
}

bool Stream::Send(const DRWIRE_MSG& msg) { return SendBytes(&msg, wire::total_size(msg)); }

bool Stream::SendBytes(const void* data, size_t len) {
    if (!Open()) return false;
    // A socket may be non-blocking (on Windows its readiness wait makes it
    // so) or give up after a short part of the send limit: a full window is
    // waited out in short pauses until the limit for the whole message has
    // passed, however little by little the client takes it.
    constexpr uint32_t kPauseMs = 10;
    const auto* p = static_cast<const unsigned char*>(data);
    const uint32_t start = platform::tick_ms();
    while (len > 0) {
        bool patience = send_limit_ms_ < 0 || platform::tick_ms() - start < uint32_t(send_limit_ms_);
        long n = patience ? platform::send_some(socket_, p, len) : 0;
        if (n > 0) {
            p += n;
            len -= size_t(n);
            continue;
        }
        // Nothing sent (0 where the platform reports a full window so).
        bool blocked = n == 0 || send_was_blocked();
        if (blocked && patience && Open()) {
            platform::sleep_ms(kPauseMs);
            continue;
        }
        Close();
        return false;
    }
    return true;
}

void Stream::LimitSend(int timeout_ms) {
    // One blocked send gives up soon, so that the limit of the whole
    // message is kept to within this.
    constexpr int kLongestBlockMs = 100;
    send_limit_ms_ = timeout_ms;
    limit_send_time(socket_, timeout_ms < kLongestBlockMs ? timeout_ms : kLongestBlockMs);
}

Listener::Listener(int port) : socket_(platform::listen_loopback(port)) {
    if (Ok()) port_ = platform::local_port(socket_);
}

Listener::~Listener() { Close(); }

void Listener::Close() {
    if (socket_ != platform::kNoSocket) {
        platform::close_socket(socket_);
        socket_ = platform::kNoSocket;
    }
}

std::unique_ptr<Stream> Listener::Accept(int timeout_ms) {
    if (!Ok()) return nullptr;
    platform::Socket s = platform::accept_client(socket_, timeout_ms);
    if (s == platform::kNoSocket) return nullptr;
    return std::make_unique<Stream>(s);
}

namespace {
void make_prefixed(DRWIRE_MSG& m, uint32_t code, uint32_t word, uint32_t status, const void* payload, uint32_t len) {
    if (len > wire::kMaxData - wire::kPrefixSize) len = wire::kMaxData - wire::kPrefixSize;
    if (len && payload) std::memmove(m.aData + wire::kPrefixSize, payload, len);
    wire::store_u32(m.aData, word);
    wire::store_u32(m.aData + 4, status);
    wire::build(m, code, wire::kPrefixSize + len, nullptr);
}
}  // namespace

void make_response(DRWIRE_MSG& m, uint32_t command, uint32_t status, const void* payload, uint32_t len) {
    make_prefixed(m, CMD_RESPONSE, command, status, payload, len);
}

void make_report(DRWIRE_MSG& m, uint32_t kind, uint32_t status, const void* payload, uint32_t len) {
    make_prefixed(m, ASYNC_MSG, kind, status, payload, len);
}

void make_detail(DRWIRE_MSG& m, uint32_t code, uint32_t command, uint32_t status, std::string_view text) {
    size_t room = wire::kMaxData - wire::kDetailTextOffset;
    if (text.size() > room) text = text.substr(0, room);
    std::memset(m.aData, 0, wire::kDetailTextOffset);
    wire::store_u32(m.aData, command);
    wire::store_u32(m.aData + 4, status);
    wire::store_u32(m.aData + wire::kDetailLengthOffset, uint32_t(text.size()));
    std::memcpy(m.aData + wire::kDetailTextOffset, text.data(), text.size());
    wire::build(m, code, uint32_t(wire::kDetailTextOffset + text.size()), nullptr);
}

void make_notification(DRWIRE_MSG& m, uint32_t code, const void* data, uint32_t len) {
    if (len > wire::kMaxData) len = wire::kMaxData;
    wire::build(m, code, len, data);
}

}  // namespace rako::server
