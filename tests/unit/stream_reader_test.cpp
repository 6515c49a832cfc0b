// The reading side of a connection, fed bytes without a socket: a command's
// own read takes its response when it comes first and leaves everything else
// to the worker, which then routes it all in wire order.
#include "client/stream_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "protocol/wire.h"
#include "script_source.h"

namespace rako {
namespace {

using Own = StreamReader::Own;

constexpr uint32_t kOwnCode = GEN_UI_LOCK;
constexpr uint32_t kOtherCode = GEN_GET_VERSION;

Bytes message(uint32_t code, uint32_t word) { return message_bytes(code, words({word, 0})); }
Bytes response(uint32_t command) { return message(CMD_RESPONSE, command); }
Bytes note(uint32_t tag) { return message(ASYNC_MSG, tag); }
Bytes slice(const Bytes& b, size_t from, size_t to) {
    return Bytes(b.begin() + std::ptrdiff_t(from), b.begin() + std::ptrdiff_t(std::min(to, b.size())));
}

// Records what is routed as "<code>:<first word>"; the own read takes the
// response to kOwnCode.
class RecordingSink final : public MessageSink {
  public:
    void Route(const DRWIRE_MSG& msg, const unsigned char*) override { routed.push_back(Name(msg)); }
    void Publish() override { ++published; }
    bool TakeOwnResponse(const DRWIRE_MSG& msg) override {
        offered.push_back(Name(msg));
        return wire::command_word(msg) == kOwnCode;
    }
    static std::string Name(const DRWIRE_MSG& m) {
        return (m.nCode == CMD_RESPONSE ? "response:" : "note:") + std::to_string(wire::command_word(m));
    }
    std::vector<std::string> routed, offered;
    int published = 0;
};

struct Case {
    const char* name;
    std::vector<Bytes> chunks;
    bool ends;
    Own own;                           // what the command's read finds
    std::vector<std::string> offered;  // responses it looked at
    std::vector<std::string> worker;   // what the worker routes after it
    bool worker_reads_on;              // ReadStep: the stream goes on
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kOwn = "response:" + std::to_string(kOwnCode);
const std::string kOther = "response:" + std::to_string(kOtherCode);

class OwnReadCases : public ::testing::TestWithParam<Case> {};

TEST_P(OwnReadCases, LeaveTheWorkerEverythingButTheResponseInWireOrder) {
    const Case& c = GetParam();
    ScriptSource source(c.chunks, c.ends);
    RecordingSink sink;
    StreamReader reader;
    ReadToken& token = reader.Token();
    ASSERT_TRUE(token.ClaimForCommand());
    reader.ReadFrom({});
    const Own own = reader.ReadOwn(source, sink, platform::SteadyClock::now(), 1, nullptr);
    EXPECT_EQ(own, c.own);
    EXPECT_EQ(sink.offered, c.offered);
    EXPECT_TRUE(sink.routed.empty()) << "the command's read routed " << sink.routed.front();
    EXPECT_EQ(reader.Ended(), c.own == Own::Ended);
    (void)token.ReleaseByCommand();

    ASSERT_TRUE(token.ClaimForWorker());
    EXPECT_EQ(reader.ReadStep(source, sink), c.worker_reads_on);
    EXPECT_EQ(sink.routed, c.worker);
    token.ReleaseByWorker();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnReadCases,
    ::testing::Values(
        Case{"response_first",
             {response(kOwnCode) + note(1) + note(2)},
             false,
             Own::Response,
             {kOwn},
             {"note:1", "note:2"},
             true},
        Case{"notification_first",
             {note(1) + response(kOwnCode) + note(2)},
             false,
             Own::Other,
             {},
             {"note:1", kOwn, "note:2"},
             true},
        // A response nobody waits for is dropped on the way; the own one is behind it.
        Case{"dropped_response_first",
             {response(kOtherCode) + response(kOwnCode) + note(3)},
             false,
             Own::Response,
             {kOther, kOwn},
             {"note:3"},
             true},
        Case{"response_in_pieces",
             {slice(response(kOwnCode), 0, 5), slice(response(kOwnCode), 5, SIZE_MAX) + note(4)},
             false,
             Own::Response,
             {kOwn},
             {"note:4"},
             true},
        Case{"notification_in_pieces_first",
             {slice(note(5), 0, 9), slice(note(5), 9, SIZE_MAX) + response(kOwnCode)},
             false,
             Own::Other,
             {},
             {"note:5", kOwn},
             true},
        Case{"nothing_comes", {}, false, Own::TimedOut, {}, {}, true},
        Case{"ends_mid_response", {slice(response(kOwnCode), 0, 12)}, true, Own::Ended, {}, {}, false},
        Case{"ends_after_a_dropped_response", {response(kOtherCode)}, true, Own::Ended, {kOther}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StreamReader, FramingErrorStopsTheStreamAfterWhatCameBefore) {
    Bytes bad(8, 0);
    wire::store_u32(bad.data(), 4);  // shorter than any header
    ScriptSource source({note(1) + bad + note(2)}, false);
    RecordingSink sink;
    StreamReader reader;
    ASSERT_TRUE(reader.Token().ClaimForWorker());
    reader.ReadFrom({});
    EXPECT_FALSE(reader.ReadStep(source, sink));
    EXPECT_EQ(sink.routed, std::vector<std::string>{"note:1"});
    EXPECT_EQ(sink.published, 1);
    reader.Token().ReleaseByWorker();
}

TEST(StreamReader, OwnReadGivesUpWhenCancelled) {
    ScriptSource source({}, false);
    RecordingSink sink;
    StreamReader reader;
    const std::atomic<bool> cancel{true};
    ASSERT_TRUE(reader.Token().ClaimForCommand());
    reader.ReadFrom({});
    const auto far = platform::SteadyClock::now() + std::chrono::seconds(60);
    EXPECT_EQ(reader.ReadOwn(source, sink, far, 1, &cancel), Own::TimedOut);
    (void)reader.Token().ReleaseByCommand();
}

}  // namespace
}  // namespace rako
