// Recorded streams from the IDE through a connection's receive path: the
// messages routed, and where framing stops, are the same however the
// stream was cut into pieces on its way in.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "RAKO.h"
#include "client/client.h"
#include "client_test_access.h"
#include "commands/gen_exit.h"
#include "protocol/wire.h"
#include "wire_bytes.h"

namespace {

using rako::Bytes;
using rako::message_bytes;
using rako::words;
using rako::operator+;

// ---- building recorded streams ---------------------------------------------

Bytes prefix(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::ptrdiff_t(n)); }

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An asynchronous report names its subject in the first payload word, not in the message code,
// which is ASYNC_MSG for all of them. The table below expects routing to follow that word: a
// report of DBG_CHANGE_BP goes the same way as a message whose own code is DBG_CHANGE_BP.
Bytes report(uint32_t kind, uint32_t status = 0, const Bytes& payload = {}) {
    return message_bytes(ASYNC_MSG, words({kind, status}) + payload);
}
Bytes response(uint32_t command, const Bytes& payload = {}) {
    return message_bytes(CMD_RESPONSE, words({command, 0}) + payload);
}
Bytes detail(const std::string& s) { return words({0, 0, uint32_t(s.size())}) + text(s); }
Bytes prjdata(uint32_t code, const std::string& s) { return words({uint32_t(s.size()), code}) + text(s); }
// The length word leaves out the terminator: "Source" gives 6, followed by seven bytes.
Bytes sstr(const std::string& s) { return words({uint32_t(s.size())}) + text(s) + Bytes{0}; }
// Seven words fill the 28 bytes before szExpr in BKRSP, the address taking two of them, low half
// first. Here the length does count the terminator, so "main" is sent as 5 and the record is 33
// bytes long.
Bytes bkrsp(const std::string& expr) {
    return words({1, 1, 1, 0x77, 0x8000, 0, uint32_t(expr.size() + 1)}) + text(expr) + Bytes{0};
}

// ---- what the worker should do with each message ---------------------------

// The codes the command in progress waits for.
constexpr uint32_t kAwaited[] = {PRJ_BUILD_COMPLETE, PRJ_ENUM_GROUPS_ENU, PRJ_ENUM_GROUPS_END, DBG_CHANGE_BP,
                                 DR_MSGBOX_MSG};

// The places a message is expected to turn up, one value per distinct combination of queues.
enum class Route {
    Dropped,    // responses nobody waits for, codes outside the notification set
    Queued,     // asynchronous queues 0, 1 and 2
    WakeSleep,  // queues 1 and 2 only
    Awaited,    // the completion queue as well as queues 0, 1 and 2
};

struct Recorded {
    Bytes bytes;
    Route route;
};

// A tail alone means the stream stops partway through a message; with broken set, the same bytes
// must instead end framing with an error.
struct StreamCase {
    const char* name;
    std::vector<Recorded> messages;
    Bytes tail = {};      // bytes after the last whole message
    bool broken = false;  // the tail holds a total length outside the limits
};

// The queues in the order they are drained: async 0, 1, 2, completion.
constexpr int kQueues = 4;

// The defaulted comparison covers the bytes of every message and their order within each queue, as
// well as the two end states.
struct Routed {
    std::vector<Bytes> queues[kQueues];
    bool error = false;
    bool mid_message = false;
    bool operator==(const Routed&) const = default;
};

// Prints counts only, to keep a failure readable when a message runs to 32800 bytes. Two results
// can therefore print alike and still differ in content.
std::ostream& operator<<(std::ostream& os, const Routed& r) {
    os << "queues";
    for (const std::vector<Bytes>& q : r.queues) os << ' ' << q.size();
    return os << (r.error ? ", framing error" : "") << (r.mid_message ? ", inside a message" : "");
}

// Works out the result from the table alone, without touching the client. For "breakpoint and
// target events", eight messages give queue 0 six, queues 1 and 2 eight each, and the completion
// queue two.
Routed expected_routing(const StreamCase& c) {
    Routed r;
    for (const Recorded& m : c.messages) {
        if (m.route == Route::Dropped) continue;
        if (m.route != Route::WakeSleep) r.queues[0].push_back(m.bytes);
        r.queues[1].push_back(m.bytes);
        r.queues[2].push_back(m.bytes);
        if (m.route == Route::Awaited) r.queues[3].push_back(m.bytes);
    }
    r.error = c.broken;
    // The two end states exclude each other: after a framing error the connection must not also
    // report a message in progress.
    r.mid_message = !c.broken && !c.tail.empty();
    return r;
}

Bytes stream_of(const StreamCase& c) {
    Bytes s;
    for (const Recorded& m : c.messages) s = s + m.bytes;
    return s + c.tail;
}

// Two words (8 bytes) and the string (4 + 255 + 1) make 268, so the filler brings the payload to
// exactly DRWIRE_MAX_DATA. This must stay above kStreams, which copies it during static
// initialisation, and that runs in order of definition.
const Bytes kLargestItem =
    words({PRJ_ENUM_GROUPS, 0}) + sstr(std::string(255, 'L')) + Bytes(DRWIRE_MAX_DATA - 268, 'z');

// The tails sit at the edges of framing. A cut at 3 bytes leaves even the 4-byte total length
// incomplete, and one at 34 keeps the 32-byte header and two of the three text bytes. A total of
// 31 is one below the header and DRWIRE_MAX_MSG + 1 one above the limit; the valid message after
// the 31 must not be routed.
const StreamCase kStreams[] = {
    {"build",
     {{response(PRJ_BUILD), Route::Dropped},
      {report(PRJ_PBAR_INIT, 0, detail("Build target")), Route::Queued},
      {message_bytes(PRJ_BUILD_OUTPUT, prjdata(0, "compiling main.c")), Route::Queued},
      {message_bytes(PRJ_BUILD_OUTPUT, prjdata(0, "linking...")), Route::Queued},
      {report(DR_MSGBOX_MSG, 1, detail("Overwrite?")), Route::Awaited},
      {message_bytes(PRJ_BUILD_COMPLETE, prjdata(BUILD_COMPLETE_OK, "")), Route::Awaited},
      {response(GEN_CPLX_COMPLETE), Route::Dropped}}},
    {"group enumeration",
     {{message_bytes(PRJ_ENUM_GROUPS_START, words({PRJ_ENUM_GROUPS, 0})), Route::Queued},
      {message_bytes(PRJ_ENUM_GROUPS_ENU, words({PRJ_ENUM_GROUPS, 0}) + sstr("Source")), Route::Awaited},
      {message_bytes(PRJ_ENUM_GROUPS_ENU, words({PRJ_ENUM_GROUPS, 0}) + sstr(std::string(300, 'g'))), Route::Awaited},
      {message_bytes(PRJ_ENUM_GROUPS_END, words({PRJ_ENUM_GROUPS, 0})), Route::Awaited}}},
    {"breakpoint and target events",
     {{message_bytes(DBG_CHANGE_BP, words({DBG_CHANGE_BP, DR_STATUS_BP_CREATED}) + bkrsp("main")), Route::Awaited},
      {report(DBG_CHANGE_BP, DR_STATUS_BP_CREATED, bkrsp("i == 3")), Route::Awaited},
      {report(DBG_WAKE), Route::WakeSleep},
      {report(DBG_SLEEP, 0, words({1, 2, 3})), Route::WakeSleep},
      {report(DBG_STOP_EXECUTION, 0, Bytes(40, 0)), Route::Queued},
      {message_bytes(VNT_MESSAGE, text("agent text")), Route::Queued},
      {message_bytes(DBG_CALLBACK), Route::Queued},
      {message_bytes(VNT_INCOMPATIBLE), Route::Queued}}},
    {"codes outside the notification set",
     {{message_bytes(0x5003, text("no such code")), Route::Dropped},
      {message_bytes(0xFF00), Route::Dropped},
      {message_bytes(DBG_ENUM_SYMTP_ENU, words({DBG_ENUM_SYMTP, 0})), Route::Queued},
      {message_bytes(GEN_GET_VERSION), Route::Dropped},
      {message_bytes(DBG_ENUM_VTR_END), Route::Queued}}},
    {"largest message between small ones",
     {{message_bytes(DBG_CALLBACK), Route::Queued},
      {message_bytes(PRJ_ENUM_GROUPS_ENU, kLargestItem), Route::Awaited},
      {message_bytes(PRJ_ENUM_GROUPS_END, words({PRJ_ENUM_GROUPS, 0})), Route::Awaited}}},
    {"ends inside a header",
     {{message_bytes(DBG_CALLBACK), Route::Queued}},
     prefix(message_bytes(VNT_MESSAGE, text("cut")), 3)},
    {"ends inside a body",
     {{message_bytes(DBG_CALLBACK), Route::Queued}},
     prefix(message_bytes(VNT_MESSAGE, text("cut")), 34)},
    {"total length below the header",
     {{message_bytes(DBG_CALLBACK), Route::Queued}},
     words({31}) + message_bytes(DBG_CALLBACK),
     true},
    {"total length above the largest message",
     {{report(PRJ_PBAR_SET), Route::Queued}},
     words({DRWIRE_MAX_MSG + 1}) + Bytes(64, 0),
     true},
};

// ---- framing and routing -----------------------------------------------------

class SplitStream : public ::testing::Test {
  protected:
    // A failed ASSERT inside Connect returns from Connect only; the wrapper makes it end SetUp as
    // well.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Connect()); }

    // Receives the pieces in order, as the worker would, and drains the
    // queues after each. No stream here puts more messages into a queue
    // than it holds (200) between two drains.
    Routed RouteAll(std::span<const uint8_t> stream, std::span<const size_t> cuts) {
        Routed r;
        bool framing = true;
        size_t from = 0;
        auto receive = [&](std::span<const uint8_t> piece) {
            // Like the worker, nothing more is received after a framing error.
            if (framing) framing = rako::ClientTestAccess::Receive(*client_, piece.data(), piece.size());
            // Runs even when this piece broke the framing, because good messages ahead of the
            // fault in the same piece must still be counted.
            Drain(r);
        };
        // Cuts are offsets from the start of the stream and must be ascending and within it, or
        // cut - from would wrap around.
        for (size_t cut : cuts) {
            receive(stream.subspan(from, cut - from));
            from = cut;
        }
        // The piece after the last cut, or the whole stream when there are no cuts.
        receive(stream.subspan(from));
        r.error = !framing;
        r.mid_message = rako::ClientTestAccess::MidMessage(*client_);
        // The next stream starts with fresh framing, as a new one would.
        if (r.error || r.mid_message) Connect();
        return r;
    }

    // Awaited codes are registered on the client object, so a replacement has to be given them
    // again before it receives anything. After a stream that ended cleanly the old client is kept,
    // and the next run also shows that nothing was left behind.
    void Connect() {
        client_ = std::make_unique<rako::CDr3Client>(nullptr, 0, nullptr, false, nullptr, rako::commands::gen_exit);
        ASSERT_TRUE(client_->Created());
        for (uint32_t code : kAwaited) client_->AwaitCode(code);
        rako::ClientTestAccess::OpenCompletions(*client_);  // the streams are what follows a command's response
    }

    // Appends to r, so the results of successive pieces add up in arrival order. Every queue has
    // to be emptied each time, since anything left over would be credited to a later piece or
    // stream.
    void Drain(Routed& r) {
        rako::CDr3MsgQueue* queues[kQueues - 1] = {&client_->AsyncQueue(0), &client_->AsyncQueue(1),
                                                   &client_->AsyncQueue(2)};
        // Copies nTotalLen bytes from the start of the message, header included, to match the
        // recorded bytes. The copy is needed because the next take overwrites scratch_.
        auto keep = [&](int q) {
            const auto* p = reinterpret_cast<const uint8_t*>(scratch_.get());
            r.queues[q].emplace_back(p, p + scratch_->nTotalLen);
        };
        for (int q = 0; q < kQueues - 1; ++q) {
            while (queues[q]->Get(0, *scratch_) == RAKO_STATUS_SUCCESS) keep(q);
        }
        // The awaited ones, as the running command takes them.
        while (rako::ClientTestAccess::TakeCompletion(*client_, *scratch_) == RAKO_STATUS_SUCCESS) keep(kQueues - 1);
    }

    std::unique_ptr<rako::CDr3Client> client_;
    // Kept on the heap and reused, as one message buffer takes 32800 bytes.
    std::unique_ptr<DRWIRE_MSG> scratch_ = std::make_unique<DRWIRE_MSG>();
};

TEST_F(SplitStream, WholeStreamRoutesEachMessageWhereItBelongs) {
    for (const StreamCase& c : kStreams) {
        Bytes s = stream_of(c);
        EXPECT_EQ(RouteAll(s, {}), expected_routing(c)) << c.name;
    }
}

// Cuts run from 1 to size - 1, so neither piece is empty, and every boundary inside and between
// messages is tried.
TEST_F(SplitStream, CutAtAnyOneOffsetRoutesTheSame) {
    for (const StreamCase& c : kStreams) {
        Bytes s = stream_of(c);
        const Routed expected = expected_routing(c);
        for (size_t cut = 1; cut < s.size(); ++cut) {
            const size_t cuts[] = {cut};
            // ASSERT stops at the first bad offset; the stream with the largest message alone has
            // more than 32000 of them.
            ASSERT_EQ(RouteAll(s, cuts), expected) << c.name << ", cut at " << cut;
        }
    }
}

// A stream of n bytes gets the cuts 1 to n - 1 and so arrives in n pieces. Unlike a single cut,
// this makes each header and payload build up over many receives, with the queues drained in
// between.
TEST_F(SplitStream, OneByteAtATimeRoutesTheSame) {
    for (const StreamCase& c : kStreams) {
        Bytes s = stream_of(c);
        std::vector<size_t> cuts;
        for (size_t at = 1; at < s.size(); ++at) cuts.push_back(at);
        EXPECT_EQ(RouteAll(s, cuts), expected_routing(c)) << c.name;
    }
}

}  // namespace
