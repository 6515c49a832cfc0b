// The adapter's pieces that need no IDE: framing, message checks, base64,
// and which breakpoint notifications the client hears of.
#include <gtest/gtest.h>

#include "RAKO.h"
#include "base64.h"
#include "breakpoint_book.h"
#include "framing.h"
#include "message.h"

namespace rako::dap {
namespace {

// Each piece size cuts the same stream differently: single bytes split every header and body, 7
// puts cuts at uneven places, and the full size delivers both messages in one Feed. Next is
// drained after every Feed because one piece may complete more than one message.
TEST(DapFraming, WholeMessagesComeOutWhateverTheirPieces) {
    const std::string a = frame(R"({"seq":1})"), b = frame(R"({"seq":2,"x":"\r\n\r\n"})");
    const std::string stream = a + b;
    for (size_t piece : {size_t(1), size_t(7), stream.size()}) {
        FrameReader r;
        std::vector<std::string> bodies;
        for (size_t i = 0; i < stream.size(); i += piece) {
            r.Feed(std::string_view(stream).substr(i, piece));
            while (auto body = r.Next()) bodies.push_back(*body);
        }
        // An assertion that stops the test, since bodies[1] is read next.
        ASSERT_EQ(bodies.size(), 2u) << piece;
        // In the raw string these are backslash escapes, not real line ends, and the body must
        // come back with them untouched.
        EXPECT_EQ(bodies[1], R"({"seq":2,"x":"\r\n\r\n"})");
        // Nothing may be left in the reader once both messages are taken.
        EXPECT_FALSE(r.Partial());
    }
}

// The two large lengths fail differently: 9999999999999 is refused as a number, while 99999999 is
// read as one and then exceeds the size limit. Each case gets its own reader, so no error carries
// over to the next.
TEST(DapFraming, HeadersThatCannotBeFollowedEndTheStream) {
    const struct {
        const char* bytes;
        const char* error;
    } cases[] = {
        {"Content-Type: x\r\n\r\n{}", "without Content-Length"},
        {"Content-Length: 12x\r\n\r\n", "bad Content-Length"},
        {"Content-Length: -1\r\n\r\n", "bad Content-Length"},
        {"Content-Length: 9999999999999\r\n\r\n", "bad Content-Length"},
        {"Content-Length: 99999999\r\n\r\n", "larger than"},
        {"garbage\r\n\r\n", "malformed header"},
    };
    for (const auto& c : cases) {
        FrameReader r;
        r.Feed(c.bytes);
        EXPECT_FALSE(r.Next()) << c.bytes;
        EXPECT_NE(r.Error().find(c.error), std::string::npos) << c.bytes << ": " << r.Error();
    }
    FrameReader endless;
    // No header end ever comes here, so the reader must give up by size instead of waiting for
    // more.
    endless.Feed(std::string(kMaxHeaderBytes + 8, 'x'));
    EXPECT_FALSE(endless.Next());
    EXPECT_FALSE(endless.Error().empty());
}

// Ignored and Invalid are kept apart: a response is well formed but not for the adapter, while a
// request with seq 0, a seq in quotes, no command or an array as arguments is an error. Null
// arguments count as a request.
TEST(DapMessages, OnlyWellFormedRequestsAreTaken) {
    const struct {
        const char* body;
        ParsedMessage::Kind kind;
    } cases[] = {
        {R"({"seq":3,"type":"request","command":"threads"})", ParsedMessage::Kind::Request},
        {R"({"seq":3,"type":"response","command":"x"})", ParsedMessage::Kind::Ignored},
        {R"({"seq":0,"type":"request","command":"threads"})", ParsedMessage::Kind::Invalid},
        {R"({"seq":"3","type":"request","command":"threads"})", ParsedMessage::Kind::Invalid},
        {R"({"seq":3,"type":"request"})", ParsedMessage::Kind::Invalid},
        {R"({"seq":3,"type":"request","command":"x","arguments":[1]})", ParsedMessage::Kind::Invalid},
        {R"({"seq":3,"type":"request","command":"x","arguments":null})", ParsedMessage::Kind::Request},
        {R"([1,2])", ParsedMessage::Kind::Invalid},
        {R"({"seq":3,)", ParsedMessage::Kind::Invalid},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_message(c.body).kind, c.kind) << c.body;
    // One level beyond the limit, with brackets balanced, so that only the depth can be at fault;
    // the error text shows that this check refused it.
    const std::string deep = std::string(kMaxNesting + 1, '[') + std::string(kMaxNesting + 1, ']');
    EXPECT_NE(parse_message(deep).error.find("nested"), std::string::npos);
    // A bracket inside a string is no nesting.
    const std::string in_string = R"({"seq":1,"type":"request","command":")" + std::string(200, '[') + "\"}";
    EXPECT_EQ(parse_message(in_string).kind, ParsedMessage::Kind::Request);
}

TEST(DapBase64, RoundTripsAndRefusesWhatIsNotBase64) {
    // Lengths 0 to 6 cover every remainder by three, hence each form of padding, and at 0 an empty
    // result must still count as decoded. Bytes from 0xF0 up have their high bit set, which would
    // expose sign extension.
    for (size_t n = 0; n < 7; ++n) {
        std::vector<unsigned char> bytes(n);
        for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(0xF0 + i);
        EXPECT_EQ(base64_decode(base64_encode(bytes.data(), bytes.size())), bytes) << n;
    }
    // The 16 bits of "Ma" split into 19, 22 and 4 after two zero bits are added, giving T, W and
    // E, and one = fills the group.
    EXPECT_EQ(base64_encode(reinterpret_cast<const unsigned char*>("Ma"), 2), "TWE=");
    // The exclamation mark is outside the alphabet, and a lone character carries 6 bits, too few
    // for a byte.
    EXPECT_FALSE(base64_decode("TW!="));
    EXPECT_FALSE(base64_decode("T"));
}

// The book compares each notification with what it already holds, so a repeated state is silent.
// One book serves all steps, and their order matters: the first disabling of 1 is a change, the
// second is not; 7 is new when created, and its second deletion finds nothing to remove.
TEST(DapBreakpointBook, OnlyTheIdesOwnChangesReachTheClient) {
    BreakpointBook book;
    book.Add(1, {BreakpointKind::Source, "main.c", 0x100, true});
    // The adapter's own creation and deletion: known already.
    EXPECT_FALSE(book.TakeNotification(DR_STATUS_BP_CREATED, 1, 0x100, true));
    const struct {
        uint32_t status, tick;
        bool enabled;
        const char* reason;  // null: nothing for the client
    } steps[] = {
        {DR_STATUS_BP_DISABLED, 1, false, "changed"}, {DR_STATUS_BP_DISABLED, 1, false, nullptr},
        {DR_STATUS_BP_ENABLED, 1, true, "changed"},   {DR_STATUS_BP_CREATED, 7, true, "new"},
        {DR_STATUS_BP_REDEFINED, 7, true, nullptr},   {DR_STATUS_BP_DELETED, 7, false, "removed"},
        {DR_STATUS_BP_DELETED, 7, false, nullptr},    {DR_STATUS_BP_BADADDRESS, 9, true, nullptr},
    };
    for (const auto& s : steps) {
        auto change = book.TakeNotification(s.status, s.tick, 0x100, s.enabled);
        if (!s.reason) {
            EXPECT_FALSE(change) << s.status << " " << s.tick;
            continue;
        }
        // Stops the test before the empty result would be dereferenced below.
        ASSERT_TRUE(change) << s.status << " " << s.tick;
        EXPECT_EQ(change->reason, s.reason);
        EXPECT_EQ(change->enabled, s.enabled);
    }
    // The adapter takes its breakpoint out of the book before the notification arrives, so the
    // deletion meets an unknown number and stays silent.
    book.Remove(1);
    EXPECT_FALSE(book.TakeNotification(DR_STATUS_BP_DELETED, 1, 0x100, false)) << "deleted by the adapter";
}

}  // namespace
}  // namespace rako::dap
