#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

#include "connection.h"
#include "figures.h"
#include "handoff_client.h"
#include "raw_client.h"
#include "report.h"
#include "sampling.h"

namespace rako::bench {

namespace {

constexpr int kRounds = 11;
constexpr int kCommandsPerRound = 1000;
constexpr int kReadsPerRound = 500;

void discard_log(const char*, int32_t) {}

// A request exactly as the library puts it on the wire.
std::unique_ptr<DRWIRE_MSG> request(uint32_t code, uint32_t data_len, const void* data) {
    auto m = std::make_unique<DRWIRE_MSG>();
    if (!RAKO_CreateMsg(m.get(), code, data_len, data)) throw std::logic_error("request does not fit");
    return m;
}

// n exchanges of one request for a reply of reply_len bytes, without the library.
template <class Client>
Round exchange_round(Client& client, const DRWIRE_MSG& req, size_t reply_len, int n) {
    return [&client, &req, reply_len, n, reply = std::make_shared<DRWIRE_MSG>()] {
        return microseconds_per_call(n, [&] { client.Exchange(&req, req.nTotalLen, reply.get(), reply_len); });
    };
}

Round ui_lock_round(const Connection& c, int n) {
    return [&c, n] {
        return microseconds_per_call(n, [&] { expect_success(RAKO_GEN_UI_LOCK(c.Handle()), "RAKO_GEN_UI_LOCK"); });
    };
}

// The library against the raw exchange (the goal) and against the floor
// of a design with a reader thread (how much the library adds to it).
void report_against_references(const char* prefix, double raw, double handoff, double lib, double ratio_goal) {
    auto line = [prefix](const char* what, double value) { report((std::string(prefix) + what).c_str(), value, 2); };
    line("_raw_us", raw);
    line("_handoff_us", handoff);
    line("_lib_us", lib);
    report((std::string(prefix) + "_ratio").c_str(), lib / raw, 2, {Goal::kAtMost, ratio_goal});
    line("_handoff_ratio", handoff / raw);
    line("_lib_over_handoff", lib / handoff);
}

void simple_commands(Responder& responder) {
    RawClient raw(responder.Port());
    HandoffClient handoff(responder.Port());
    Connection plain(responder.Port());
    Connection logged(responder.Port(), nullptr, 0, discard_log);
    auto req = request(GEN_UI_LOCK, 0, nullptr);
    constexpr size_t kReply = DRWIRE_HEADER_SIZE + DRWIRE_PREFIX_SIZE;
    auto f = alternate(kRounds, {exchange_round(raw, *req, kReply, kCommandsPerRound),
                                 exchange_round(handoff, *req, kReply, kCommandsPerRound),
                                 ui_lock_round(plain, kCommandsPerRound), ui_lock_round(logged, kCommandsPerRound)});
    report_against_references("round_trip", f[0], f[1], f[2], 1.15);
    report("round_trip_logged_us", f[3], 2);
    report("round_trip_logged_ratio", f[3] / f[0], 2);
}

void memory_reads(Responder& responder) {
    RawClient raw(responder.Port());
    HandoffClient handoff(responder.Port());
    Connection c(responder.Port());
    // The record is the request and the answer buffer: a read of the
    // largest block one message carries.
    auto record = std::make_unique<unsigned char[]>(kMemReadRecord);
    auto* amem = reinterpret_cast<AMEM*>(record.get());
    constexpr uint32_t kBytes = kMemReadRecord - offsetof(AMEM, aBytes);
    amem->nAddr = 0x20000000;
    amem->nBytes = kBytes;
    auto req = request(DBG_MEM_READ, kMemReadRecord, record.get());
    Round lib = [&] {
        return microseconds_per_call(kReadsPerRound, [&] {
            // Each read starts from the request, as a host's would.
            amem->nBytes = kBytes;
            expect_success(RAKO_DBG_MEM_READ(c.Handle(), amem, kMemReadRecord), "RAKO_DBG_MEM_READ");
        });
    };
    auto f = alternate(kRounds, {exchange_round(raw, *req, DRWIRE_MAX_MSG, kReadsPerRound),
                                 exchange_round(handoff, *req, DRWIRE_MAX_MSG, kReadsPerRound), lib});
    report_against_references("mem_read", f[0], f[1], f[2], 1.25);
}

}  // namespace

void round_trip_figures(Responder& responder) {
    simple_commands(responder);
    memory_reads(responder);
}

}  // namespace rako::bench
