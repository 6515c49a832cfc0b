// How awaited messages reach the running command. Those the reader
// received into the ring come by reference, in wire order with those that
// had to be copied; a command that does not take its messages never stops
// the reader; and nothing admitted for a command that has ended, copy or
// span, reaches the next one.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "client/exchange.h"
#include "client/receive_ring.h"
#include "client/router.h"
#include "client/stream_reader.h"
#include "client/traffic_log.h"
#include "msg_queue_probe.h"
#include "protocol/wire.h"
#include "script_source.h"

namespace rako {
namespace {

constexpr uint32_t kAwaited = PRJ_BUILD_OUTPUT;
constexpr uint32_t kOther = DBG_CALLBACK;

// A notification whose second data word numbers it; 64 bytes of data.
Bytes note(uint32_t code, uint32_t number) { return message_bytes(code, words({11, number}) + Bytes(56, 0)); }

// Numbered notifications first..first+count-1, back to back.
Bytes notes(uint32_t code, uint32_t first, uint32_t count) {
    Bytes b;
    for (uint32_t i = first; i < first + count; ++i) {
        Bytes n = note(code, i);
        b.insert(b.end(), n.begin(), n.end());
    }
    return b;
}

uint32_t number_of(const DRWIRE_MSG& m) { return wire::DataView(m).U32(4); }

class CompletionPathTest : public ::testing::Test {
  protected:
    CompletionPathTest() { Await(); }
    // A command awaits kAwaited, its response already routed.
    void Await() {
        router_.AwaitCode(kAwaited);
        router_.CompletionsOpen().store(true);
    }
    // The worker reads every chunk there is.
    void ReadAll(ScriptSource& source) {
        ASSERT_TRUE(reader_.Token().ClaimForWorker());
        while (!source.Empty()) ASSERT_TRUE(reader_.ReadStep(source, router_));
        reader_.Token().ReleaseByWorker();
    }
    // The numbers of every awaited message the command takes now.
    std::vector<uint32_t> TakeAll() {
        std::vector<uint32_t> taken;
        while (router_.WaitCompletion(0, *msg_) == RAKO_STATUS_SUCCESS) taken.push_back(number_of(*msg_));
        return taken;
    }
    // Whether the ring takes two laps of receives: nothing in it is
    // pinned any more. Nothing else reads meanwhile.
    bool RingTakesLaps() {
        size_t room = 0;
        unsigned char* at;
        size_t len;
        while (room < 2 * ReceiveRing::kSize && ring_.Space(kReceiveStageSize, at, len)) {
            ring_.Commit(len);
            room += len;
        }
        return room >= 2 * ReceiveRing::kSize;
    }
    static std::vector<uint32_t> Numbers(uint32_t first, uint32_t count) {
        std::vector<uint32_t> n;
        for (uint32_t i = first; i < first + count; ++i) n.push_back(i);
        return n;
    }

    ReceiveRing ring_;
    TrafficLog log_;
    std::atomic<bool> answered_{false};
    Exchange exchange_{answered_};
    Router router_{exchange_, log_, &ring_};
    StreamReader reader_{&ring_};
    std::unique_ptr<DRWIRE_MSG> msg_ = std::make_unique<DRWIRE_MSG>();
};

TEST_F(CompletionPathTest, ReferredAndCopiedMessagesArriveInWireOrder) {
    ASSERT_TRUE(ring_.Ok());
    // The third is split between two reads, so it is copied; the others
    // lie whole in the ring. A notification not awaited sits between.
    const Bytes third = note(kAwaited, 3);
    Bytes first = notes(kAwaited, 1, 2) + note(kOther, 99);
    first.insert(first.end(), third.begin(), third.begin() + 20);
    Bytes second(third.begin() + 20, third.end());
    second = second + notes(kAwaited, 4, 3);
    ScriptSource source({first, second}, false);
    ReadAll(source);
    // The command's epoch mark, a span per read and the copy between them.
    EXPECT_EQ(router_.CompletionQueue().Count(), 4u);
    EXPECT_EQ(TakeAll(), Numbers(1, 6));
}

TEST_F(CompletionPathTest, ASpanGatheredForAnEndedCommandIsDroppedUnread) {
    ScriptSource source({notes(kAwaited, 1, 5)}, false);
    ReadAll(source);
    // The command ends before it takes them, and the next one begins
    // without a flush (the span could have come just after one).
    router_.ClearAwaitedCodes();
    Await();
    EXPECT_TRUE(TakeAll().empty());
    EXPECT_TRUE(RingTakesLaps()) << "the dropped span's room was kept";
    ScriptSource later({notes(kAwaited, 6, 2)}, false);
    ReadAll(later);
    EXPECT_EQ(TakeAll(), Numbers(6, 2));
}

TEST_F(CompletionPathTest, ACommandThatTakesNothingNeverStopsTheReader) {
    // Reads until the ring is full of messages the command has not taken,
    // and two more: those land in the reader's own stage and are copied,
    // behind every span, in wire order.
    constexpr uint32_t kPerRead = 160;
    const uint32_t fill = uint32_t(ReceiveRing::kSize / (kPerRead * note(kAwaited, 0).size()));
    std::vector<Bytes> chunks;
    for (uint32_t r = 0; r < fill; ++r) chunks.push_back(notes(kAwaited, r * kPerRead, kPerRead));
    const uint32_t total = fill * kPerRead + 100;
    chunks.push_back(notes(kAwaited, fill * kPerRead, 50));
    chunks.push_back(notes(kAwaited, fill * kPerRead + 50, 50));
    ScriptSource source(chunks, false);
    ReadAll(source);
    const uint32_t queued = router_.CompletionQueue().Count();
    EXPECT_GT(queued, uint32_t(chunks.size())) << "no read went to the stage";
    EXPECT_EQ(TakeAll(), Numbers(0, total));
    EXPECT_TRUE(RingTakesLaps());
}

TEST_F(CompletionPathTest, AFlushReleasesEverySpanItDrops) {
    std::vector<Bytes> chunks;
    for (uint32_t r = 0; r < 30; ++r) chunks.push_back(notes(kAwaited, r * 300, 300));
    ScriptSource source(chunks, false);
    ReadAll(source);
    EXPECT_FALSE(RingTakesLaps());
    router_.FlushCompletions();
    EXPECT_TRUE(TakeAll().empty());
    EXPECT_TRUE(RingTakesLaps());
}

TEST_F(CompletionPathTest, ACopyThatWaitedForRoomAcrossTheNextCommandsFlushIsDropped) {
    // The command stops taking: its queue fills, and the reader waits to
    // put one more (a copy: it does not come from the ring).
    const Bytes one = note(kAwaited, 0);
    auto msg = std::make_unique<DRWIRE_MSG>();
    std::memcpy(msg.get(), one.data(), one.size());
    while (router_.CompletionQueue().Count() < router_.CompletionQueue().Capacity()) router_.Route(*msg, nullptr);
    wire::store_u32(msg->aData + 4, 999);
    std::thread reader([&] { router_.Route(*msg, nullptr); });
    // Not fatal: the flush below lets the reader end, so it can be joined.
    EXPECT_TRUE(comes_to_sleep(router_.CompletionQueue(), 0, 1));
    // The command ends; the next one flushes, which makes room, and
    // awaits the same kind.
    router_.ClearAwaitedCodes();
    router_.FlushCompletions();
    Await();
    reader.join();
    wire::store_u32(msg->aData + 4, 1000);
    router_.Route(*msg, nullptr);
    EXPECT_EQ(TakeAll(), std::vector<uint32_t>{1000});
}

}  // namespace
}  // namespace rako
