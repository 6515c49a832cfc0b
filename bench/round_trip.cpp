#include <cstring>
#include <memory>
#include <stdexcept>

#include "connection.h"
#include "figures.h"
#include "raw_client.h"
#include "report.h"
#include "sampling.h"

namespace rako::bench {

namespace {

constexpr int kRounds = 9;
constexpr int kCommandsPerRound = 1000;
constexpr int kReadsPerRound = 300;

void discard_log(const char*, int32_t) {}

// A request exactly as the library puts it on the wire.
std::unique_ptr<DRWIRE_MSG> request(uint32_t code, uint32_t data_len, const void* data) {
    auto m = std::make_unique<DRWIRE_MSG>();
    if (!RAKO_CreateMsg(m.get(), code, data_len, data)) throw std::logic_error("request does not fit");
    return m;
}

// Raw exchange of one message for a reply of reply_len bytes.
Round raw_round(RawClient& raw, const DRWIRE_MSG& req, DRWIRE_MSG& reply, size_t reply_len, int n) {
    return [&raw, &req, &reply, reply_len, n] {
        return microseconds_per_call(n, [&] { raw.exchange(&req, req.nTotalLen, &reply, reply_len); });
    };
}

Round ui_lock_round(const Connection& c, int n) {
    return [&c, n] {
        return microseconds_per_call(n, [&] { expect_success(RAKO_GEN_UI_LOCK(c.handle()), "RAKO_GEN_UI_LOCK"); });
    };
}

void simple_commands(Responder& responder) {
    RawClient raw(responder.port());
    Connection plain(responder.port());
    Connection logged(responder.port(), nullptr, 0, discard_log);
    auto req = request(GEN_UI_LOCK, 0, nullptr);
    auto reply = std::make_unique<DRWIRE_MSG>();
    constexpr size_t kReply = DRWIRE_HEADER_SIZE + DRWIRE_PREFIX_SIZE;
    auto f = alternate(kRounds, {raw_round(raw, *req, *reply, kReply, kCommandsPerRound),
                                 ui_lock_round(plain, kCommandsPerRound), ui_lock_round(logged, kCommandsPerRound)});
    report("round_trip_raw_us", f[0], 2);
    report("round_trip_lib_us", f[1], 2);
    report("round_trip_ratio", f[1] / f[0], 2);
    report("round_trip_logged_us", f[2], 2);
    report("round_trip_logged_ratio", f[2] / f[0], 2);
}

void memory_reads(Responder& responder) {
    RawClient raw(responder.port());
    Connection c(responder.port());
    // The record is the request and the answer buffer: a read of the
    // largest block one message carries.
    auto record = std::make_unique<unsigned char[]>(kMemReadRecord);
    auto* amem = reinterpret_cast<AMEM*>(record.get());
    amem->nAddr = 0x20000000;
    amem->nBytes = kMemReadRecord - offsetof(AMEM, aBytes);
    auto req = request(DBG_MEM_READ, kMemReadRecord, record.get());
    auto reply = std::make_unique<DRWIRE_MSG>();
    Round lib = [&] {
        return microseconds_per_call(kReadsPerRound, [&] {
            // Each read starts from the request, as a host's would.
            amem->nBytes = kMemReadRecord - offsetof(AMEM, aBytes);
            expect_success(RAKO_DBG_MEM_READ(c.handle(), amem, kMemReadRecord), "RAKO_DBG_MEM_READ");
        });
    };
    auto f = alternate(kRounds, {raw_round(raw, *req, *reply, DRWIRE_MAX_MSG, kReadsPerRound), lib});
    report("mem_read_raw_us", f[0], 2);
    report("mem_read_lib_us", f[1], 2);
    report("mem_read_ratio", f[1] / f[0], 2);
}

}  // namespace

void round_trip_figures(Responder& responder) {
    simple_commands(responder);
    memory_reads(responder);
}

}  // namespace rako::bench
