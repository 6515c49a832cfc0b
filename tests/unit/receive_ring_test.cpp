// The ring the worker receives into: where a receive may land while the
// command still has messages to take from it, and what a referred place
// may hand out.
#include "client/receive_ring.h"

#include <gtest/gtest.h>

#include <cstring>

#include "protocol/wire.h"

namespace rako {
namespace {

constexpr size_t kChunk = 64 * 1024;

// Receives n bytes at the ring's next place; where they landed.
unsigned char* receive(ReceiveRing& ring, size_t n) {
    unsigned char* at = nullptr;
    size_t len = 0;
    EXPECT_TRUE(ring.Space(n, at, len));
    EXPECT_EQ(len, n);
    ring.Commit(n);
    return at;
}

// Receives as much as the ring takes before it says no (two laps at
// most), writing over every byte it lands on; how much that was.
size_t room_left(ReceiveRing& ring) {
    size_t total = 0;
    unsigned char* at;
    size_t len;
    while (total < 2 * ReceiveRing::kSize && ring.Space(kChunk, at, len)) {
        std::memset(at, 0xA5, len);
        ring.Commit(len);
        total += len;
    }
    return total;
}

TEST(ReceiveRingTest, UnpinnedRingNeverRunsOutOfRoom) {
    ReceiveRing ring;
    ASSERT_TRUE(ring.Ok());
    // Nothing is pinned: lap after lap, a receive always finds room.
    for (size_t i = 0; i < 3 * ReceiveRing::kSize / kChunk; ++i) (void)receive(ring, kChunk);
}

TEST(ReceiveRingTest, PinnedBytesAreNotReceivedOverUntilReleased) {
    ReceiveRing ring;
    unsigned char* first = receive(ring, kChunk);
    std::memset(first, 0x5A, kChunk);
    const uint64_t end = ring.EndOf(first, uint32_t(kChunk));
    ring.Pin(end);
    // One lap at most, and none of it over the pinned receive.
    const size_t left = room_left(ring);
    EXPECT_LE(left, ReceiveRing::kSize - kChunk);
    EXPECT_GT(left, ReceiveRing::kSize - kChunk - ReceiveRing::kMinReceive);
    for (size_t i = 0; i < kChunk; ++i) ASSERT_EQ(first[i], 0x5A) << "byte " << i;
    // Released: the ring takes receives again.
    ring.Release(end);
    unsigned char* at;
    size_t len;
    EXPECT_TRUE(ring.Space(kChunk, at, len));
}

TEST(ReceiveRingTest, ReleaseHandedFreesWhatWasHandedOnly) {
    ReceiveRing ring;
    unsigned char* a = receive(ring, kChunk);
    unsigned char* b = receive(ring, kChunk);
    ring.Pin(ring.EndOf(b, uint32_t(kChunk)));
    ring.Handed(ring.EndOf(a, uint32_t(kChunk)));
    ring.ReleaseHanded();
    // The first receive's room is free again, the second's is not.
    const size_t left = room_left(ring);
    EXPECT_GT(left, ReceiveRing::kSize - 2 * kChunk);
    EXPECT_LE(left, ReceiveRing::kSize - kChunk);
}

TEST(ReceiveRingTest, ATailTooShortForAReceiveIsSkipped) {
    ReceiveRing ring;
    unsigned char* start = receive(ring, ReceiveRing::kSize - ReceiveRing::kMinReceive + 1);
    unsigned char* at;
    size_t len;
    ASSERT_TRUE(ring.Space(kChunk, at, len));
    EXPECT_EQ(at, start);
    EXPECT_EQ(len, kChunk);
}

TEST(ReceiveRingTest, MessageAtHandsOutOnlyWholeMessagesInsideTheRing) {
    ReceiveRing ring;
    unsigned char* at = receive(ring, kChunk);
    (void)receive(ring, ReceiveRing::kSize - 2 * kChunk);
    unsigned char* last = receive(ring, kChunk);
    const uint32_t last_place = ring.OffsetOf(last);
    struct Case {
        const char* name;
        uint32_t place;
        uint32_t len;  // written at the place
        bool handed;
    } cases[] = {
        {"a message", 0, 40, true},
        {"the largest message", 100, DRWIRE_MAX_MSG, true},
        {"shorter than a header", 0, DRWIRE_HEADER_SIZE - 1, false},
        {"longer than any message", 0, DRWIRE_MAX_MSG + 1, false},
        {"running past the ring's end", last_place + uint32_t(kChunk) - 64, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wire::store_u32(at + c.place, c.len);  // the first receive began the ring
        uint32_t len = 0;
        const unsigned char* m = ring.MessageAt(c.place, len);
        EXPECT_EQ(m != nullptr, c.handed);
        if (m) {
            EXPECT_EQ(len, c.len);
        }
    }
    uint32_t len = 0;
    EXPECT_EQ(ring.MessageAt(uint32_t(ReceiveRing::kSize - DRWIRE_HEADER_SIZE + 1), len), nullptr);
}

}  // namespace
}  // namespace rako
