// The framer: whole messages from bytes in any pieces, and its in-place take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "protocol/frame_reader.h"
#include "protocol/wire.h"

namespace {

using rako::wire::FrameReader;

// A stream of two messages: one with 8 data bytes, then one without data.
std::vector<unsigned char> two_messages() {
    std::vector<unsigned char> s;
    for (uint32_t data_len : {8u, 0u}) {
        DRWIRE_MSG m;
        const unsigned char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        rako::wire::build(m, CMD_RESPONSE, data_len, data);
        const auto* p = reinterpret_cast<const unsigned char*>(&m);
        s.insert(s.end(), p, p + m.nTotalLen);
    }
    return s;
}

TEST(FrameReaderWholeAt, GivesAWholeMessageOnlyWhereOneBegins) {
    const std::vector<unsigned char> stream = two_messages();
    const size_t first = DRWIRE_HEADER_SIZE + 8;
    struct Case {
        const char* what;
        size_t offset;
        size_t len;
        bool whole;
    };
    const Case cases[] = {
        {"first message and more", 0, stream.size(), true},
        {"exactly the first message", 0, first, true},
        {"first message but its last byte", 0, first - 1, false},
        {"fewer bytes than a header", 0, DRWIRE_HEADER_SIZE - 1, false},
        {"second message, header only", first, stream.size() - first, true},
    };
    FrameReader reader;
    for (const Case& c : cases) {
        const DRWIRE_MSG* m = reader.WholeAt(stream.data() + c.offset, c.len);
        EXPECT_EQ(m != nullptr, c.whole) << c.what;
        if (m) {
            EXPECT_EQ(static_cast<const void*>(m), stream.data() + c.offset) << c.what;
        }
    }
    EXPECT_EQ(reader.GetState(), FrameReader::State::Partial);
    EXPECT_FALSE(reader.MidMessage());
}

TEST(FrameReaderWholeAt, RefusesLengthsOutsideTheLimits) {
    for (uint32_t total : {0u, 31u, uint32_t(DRWIRE_MAX_MSG) + 1}) {
        std::vector<unsigned char> bytes(DRWIRE_MAX_MSG + 8, 0);
        rako::wire::store_u32(bytes.data(), total);
        FrameReader reader;
        EXPECT_EQ(reader.WholeAt(bytes.data(), bytes.size()), nullptr) << total;
    }
}

// Mid-message the next bytes are the rest of that message, never a new one.
TEST(FrameReaderWholeAt, GivesNothingWhileAMessageIsInProgress) {
    const std::vector<unsigned char> stream = two_messages();
    FrameReader reader;
    ASSERT_EQ(reader.Feed(stream.data(), 3), 3u);
    EXPECT_TRUE(reader.MidMessage());
    EXPECT_EQ(reader.WholeAt(stream.data(), stream.size()), nullptr);
    // Fed the rest, it frames the first message as usual.
    size_t used = reader.Feed(stream.data() + 3, stream.size() - 3);
    EXPECT_EQ(used, DRWIRE_HEADER_SIZE + 8 - 3);
    ASSERT_EQ(reader.GetState(), FrameReader::State::Complete);
    EXPECT_EQ(std::memcmp(&reader.Message(), stream.data(), used + 3), 0);
    // A complete message not yet taken with next() also blocks it.
    EXPECT_EQ(reader.WholeAt(stream.data() + used + 3, stream.size() - used - 3), nullptr);
    reader.Next();
    EXPECT_NE(reader.WholeAt(stream.data() + used + 3, stream.size() - used - 3), nullptr);
}

}  // namespace

// Whether the length arrives with the rest of the message or on its own,
// the framer takes exactly one message and judges its length alike.
TEST(FrameReaderFeed, LengthWithTheMessageOrInPiecesFramesAlike) {
    const std::vector<unsigned char> stream = two_messages();
    const size_t first = DRWIRE_HEADER_SIZE + 8;
    for (size_t piece : {stream.size(), size_t(4), size_t(1)}) {
        FrameReader reader;
        size_t used = 0;
        while (reader.GetState() == FrameReader::State::Partial && used < stream.size())
            used += reader.Feed(stream.data() + used, std::min(piece, stream.size() - used));
        ASSERT_EQ(reader.GetState(), FrameReader::State::Complete) << piece;
        EXPECT_EQ(used, first) << piece;
        EXPECT_EQ(std::memcmp(&reader.Message(), stream.data(), first), 0) << piece;
    }
}

TEST(FrameReaderFeed, LengthOutsideTheLimitsIsAnErrorHoweverItArrives) {
    for (uint32_t total : {0u, 31u, uint32_t(DRWIRE_MAX_MSG) + 1}) {
        std::vector<unsigned char> bytes(64, 0);
        rako::wire::store_u32(bytes.data(), total);
        for (size_t piece : {bytes.size(), size_t(1)}) {
            FrameReader reader;
            size_t used = 0;
            while (reader.GetState() == FrameReader::State::Partial && used < bytes.size())
                used += reader.Feed(bytes.data() + used, std::min(piece, bytes.size() - used));
            EXPECT_EQ(reader.GetState(), FrameReader::State::Error) << total << " in pieces of " << piece;
            EXPECT_EQ(used, 4u) << total << " in pieces of " << piece;
            EXPECT_EQ(reader.Feed(bytes.data() + used, bytes.size() - used), 0u);
        }
    }
}
