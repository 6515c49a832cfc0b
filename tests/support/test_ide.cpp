/*
 * Builds wire messages as byte strings and runs a scripted peer on a thread of its own. Serve
 * accepts a client, records each message it reads and lets Answer send the scripted reply, and
 * takes the next client once the stream has ended. Test threads call in meanwhile, so scripts,
 * records, counters and the current stream are shared under mu_, and cv_ is notified after the
 * changes the Wait methods look for. A script has to be set with On before its command arrives,
 * because Answer looks it up as it handles the request.
 */
#include "test_ide.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/platform.h"
#include "protocol/wire.h"

namespace rako::test {

Bytes bytes_of(const DRWIRE_MSG& m) {
    const auto* p = reinterpret_cast<const unsigned char*>(&m);
    return Bytes(p, p + wire::total_size(m));
}

namespace {
Bytes build_with(void (*fill)(DRWIRE_MSG&, uint32_t, uint32_t, const void*, uint32_t), uint32_t word, uint32_t status,
                 const Bytes& payload) {
    auto m = std::make_unique<DRWIRE_MSG>();
    fill(*m, word, status, payload.data(), uint32_t(payload.size()));
    return bytes_of(*m);
}
}  // namespace

Bytes response(uint32_t command, uint32_t status, const Bytes& payload) {
    return build_with(server::make_response, command, status, payload);
}

Bytes report(uint32_t kind, uint32_t status, const Bytes& payload) {
    return build_with(server::make_report, kind, status, payload);
}

Bytes response_with_detail(uint32_t command, uint32_t status, const std::string& text) {
    auto m = std::make_unique<DRWIRE_MSG>();
    server::make_detail(*m, CMD_RESPONSE, command, status, text);
    return bytes_of(*m);
}

Bytes report_with_detail(uint32_t kind, uint32_t status, const std::string& text) {
    auto m = std::make_unique<DRWIRE_MSG>();
    server::make_detail(*m, ASYNC_MSG, kind, status, text);
    return bytes_of(*m);
}

Bytes notification(uint32_t code, const Bytes& data) {
    auto m = std::make_unique<DRWIRE_MSG>();
    server::make_notification(*m, code, data.data(), uint32_t(data.size()));
    return bytes_of(*m);
}

// 207, or 0xCF, becomes CF 00 00 00.
Bytes u32le(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

Bytes header(uint32_t total, uint32_t code, uint32_t data_len) {
    Bytes b = concat({u32le(total), u32le(code), u32le(data_len)});
    b.resize(wire::kHeaderSize, 0);
    return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The listener is set up first, so port_ holds the real port even when 0 was asked for, and the
// thread starts in the body, once the members it uses exist.
TestIde::TestIde(int port, int accept_limit) : listener_(port), port_(listener_.Port()), accept_limit_(accept_limit) {
    thread_ = std::thread(&TestIde::Serve, this);
}

TestIde::~TestIde() { Stop(); }

void TestIde::Stop() {
    {
        std::lock_guard<std::mutex> g(mu_);
        if (stopping_) return;
        stopping_ = true;
        // Serve reads with no time limit, so closing the stream is what ends its read. The lock is
        // let go before the join, since Serve needs mu_ to get out of its loop.
        if (current_) current_->Close();
    }
    if (thread_.joinable()) thread_.join();
    listener_.Close();
}

void TestIde::On(uint32_t code, Script s) {
    std::lock_guard<std::mutex> g(mu_);
    scripts_[code] = std::move(s);
}

bool TestIde::Push(const Bytes& b) {
    std::lock_guard<std::mutex> g(mu_);
    // Sending under mu_ keeps the stream alive meanwhile, as Serve clears current_ under the same
    // lock before it destroys the stream.
    return current_ && current_->SendBytes(b.data(), b.size());
}

void TestIde::DropClient() {
    std::lock_guard<std::mutex> g(mu_);
    if (current_) current_->Close();
}

std::vector<Bytes> TestIde::Received() {
    std::lock_guard<std::mutex> g(mu_);
    return received_;
}

std::vector<uint32_t> TestIde::ReceivedCodes() {
    std::vector<uint32_t> codes;
    for (const auto& b : Received()) codes.push_back(wire::load_u32(b.data() + 4));
    return codes;
}

bool TestIde::WaitReceived(size_t n, int timeout_ms) {
    std::unique_lock<std::mutex> g(mu_);
    return cv_.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return received_.size() >= n; });
}

int TestIde::ClientsAccepted() {
    std::lock_guard<std::mutex> g(mu_);
    return accepted_;
}

bool TestIde::WaitClients(int n, int timeout_ms) {
    std::unique_lock<std::mutex> g(mu_);
    return cv_.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return accepted_ >= n; });
}

bool TestIde::WaitStreamsEnded(int n, int timeout_ms) {
    std::unique_lock<std::mutex> g(mu_);
    return cv_.wait_for(g, std::chrono::milliseconds(timeout_ms), [&] { return ended_ >= n; });
}

void TestIde::Serve() {
    auto msg = std::make_unique<DRWIRE_MSG>();
    for (;;) {
        {
            std::lock_guard<std::mutex> g(mu_);
            if (stopping_) return;
        }
        if (!listener_.Ok()) {
            platform::sleep_ms(50);
            continue;
        }
        std::unique_ptr<server::Stream> s = listener_.Accept(50);
        if (!s) continue;
        {
            std::lock_guard<std::mutex> g(mu_);
            // Stop may have run since the check above, when current_ was null and there was no
            // stream to close. Without this second check the read below could wait for ever, and
            // Stop with it.
            if (stopping_) return;
            current_ = s.get();
            // A limit of 1 closes the listener at the first client; the default -1 is never
            // reached, as the count rises from 0.
            if (++accepted_ == accept_limit_) listener_.Close();
        }
        cv_.notify_all();
        while (s->ReadMessage(*msg, -1) == server::Stream::Read::Message) {
            {
                std::lock_guard<std::mutex> g(mu_);
                // Recorded before it is answered, so a test that has the response finds the
                // request in Received().
                received_.push_back(bytes_of(*msg));
            }
            cv_.notify_all();
            Answer(*s, *msg);
        }
        {
            std::lock_guard<std::mutex> g(mu_);
            current_ = nullptr;
            ++ended_;
        }
        cv_.notify_all();
    }
}

void TestIde::Answer(server::Stream& s, const DRWIRE_MSG& m) {
    Script sc;
    int nth = 0;
    {
        std::lock_guard<std::mutex> g(mu_);
        nth = requests_of_[m.nCode]++;
        auto it = scripts_.find(m.nCode);
        if (it != scripts_.end()) {
            // A copy, so that the sleeps and sends below run without mu_ and a scripted delay does
            // not hold up Push or On.
            sc = it->second;
        } else if (m.nCode == GEN_GET_VERSION) {
            sc.payload = u32le(207);
        } else if (m.nCode == DBG_EXIT || m.nCode == DBG_STOP_EXECUTION) {
            // Not in debug mode unless a test says so: the quiet leave-debug
            // step in front of many commands then ends at once.
            sc.status = DR_STATUS_NOT_DEBUGGING;
        }
    }
    if (sc.echo) sc.payload.assign(m.aData, m.aData + std::min<uint32_t>(m.nDataLen, DRWIRE_MAX_DATA));
    // nth starts at 0 for each code: with delay_every 3 the first, fourth and seventh requests are
    // delayed. max keeps a 0 from becoming the divisor.
    if (sc.delay_ms && nth % std::max(sc.delay_every, 1) == 0) platform::sleep_ms(uint32_t(sc.delay_ms));
    uint32_t word = sc.fault == Fault::WrongCommand ? m.nCode + 1 : m.nCode;
    Bytes reply =
        sc.with_detail ? response_with_detail(word, sc.status, sc.detail) : response(word, sc.status, sc.payload);
    switch (sc.fault) {
        case Fault::NoAnswer:
            break;
        case Fault::CloseStream:
            s.Close();
            // Leaves without the follow-ups, which NoAnswer still sends.
            return;
        case Fault::OneBytePieces:
            for (unsigned char c : reply) {
                s.SendBytes(&c, 1);
                platform::sleep_ms(1);
            }
            break;
        default:
            if (sc.glue_first_followup && !sc.followups.empty()) {
                reply = concat({reply, sc.followups.front().bytes});
                // Taken out of the copy so that the loop below does not send it again; its own
                // delay is not waited for.
                sc.followups.erase(sc.followups.begin());
            }
            s.SendBytes(reply.data(), reply.size());
            break;
    }
    for (const auto& f : sc.followups) {
        if (f.delay_ms) platform::sleep_ms(uint32_t(f.delay_ms));
        s.SendBytes(f.bytes.data(), f.bytes.size());
    }
}

}  // namespace rako::test
