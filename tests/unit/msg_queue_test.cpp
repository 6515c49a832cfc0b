// The bounded message queue: order, fullness, time-outs, several readers and
// the promise that its slots cost no memory until used.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "client/msg_queue.h"
#include "msg_queue_probe.h"
#include "protocol/wire.h"

namespace {

using rako::CDr3MsgQueue;
using rako::comes_to_sleep;

// The default code of test messages; what matters in this file is that it differs from kStopCode.
constexpr uint32_t kCode = 0x4000;
// Tells a reader thread to return. It is recognised by its code alone, so the sequence number it
// carries is not looked at.
constexpr uint32_t kStopCode = 0x4001;

// A message whose data carries its sequence number.
std::unique_ptr<DRWIRE_MSG> numbered(uint32_t seq, uint32_t code = kCode) {
    // Callers pass *numbered(i) directly, and that temporary is gone at the end of the statement.
    // The tests therefore rely on Put and Add copying the message before they return.
    auto m = std::make_unique<DRWIRE_MSG>();
    unsigned char data[4];
    rako::wire::store_u32(data, seq);
    rako::wire::build(*m, code, sizeof data, data);
    return m;
}

// Reads back what numbered() stored, so it applies to messages with at least four data bytes.
uint32_t sequence_of(const DRWIRE_MSG& m) { return rako::wire::load_u32(m.aData); }

// The sequence numbers of the next n messages taken without waiting (fewer
// when the queue runs empty first).
std::vector<uint32_t> take_sequences(CDr3MsgQueue& q, uint32_t n) {
    // One buffer serves all the reads. The count is checked before Get, so nothing beyond the n-th
    // message leaves the queue. Any status other than success ends the loop, and the list that is
    // then too short fails the caller's comparison.
    auto out = std::make_unique<DRWIRE_MSG>();
    std::vector<uint32_t> taken;
    while (taken.size() < n && q.Get(0, *out) == RAKO_STATUS_SUCCESS) taken.push_back(sequence_of(*out));
    return taken;
}

// first, first + 1, ... up to but not including end.
std::vector<uint32_t> sequences(uint32_t first, uint32_t end) {
    // Empty when first equals end.
    std::vector<uint32_t> v;
    for (uint32_t i = first; i < end; ++i) v.push_back(i);
    return v;
}

TEST(MsgQueue, KeepsFifoOrderAcrossWrapAround) {
    CDr3MsgQueue q(5);
    ASSERT_TRUE(q.Ok());
    auto out = std::make_unique<DRWIRE_MSG>();
    uint32_t next_in = 0, next_out = 0;
    // Uneven batches so that reads and writes wrap at different times.
    for (uint32_t batch : {3u, 5u, 2u, 4u, 5u, 1u, 5u}) {
        for (uint32_t i = 0; i < batch; ++i) ASSERT_EQ(q.Put(*numbered(next_in++)), RAKO_STATUS_SUCCESS);
        EXPECT_EQ(take_sequences(q, batch), sequences(next_out, next_out + batch));
        next_out += batch;
    }
    EXPECT_EQ(q.Get(0, *out), RAKO_STATUS_TIMEOUT);
}

TEST(MsgQueue, FullQueueDropsTheNewestAndKeepsTheFirstInOrder) {
    CDr3MsgQueue q(200);
    ASSERT_TRUE(q.Ok());
    for (uint32_t i = 0; i < 200; ++i) ASSERT_EQ(q.Put(*numbered(i)), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(q.Put(*numbered(200)), RAKO_STATUS_TIMEOUT);
    EXPECT_EQ(q.Count(), 200u);
    auto out = std::make_unique<DRWIRE_MSG>();
    EXPECT_EQ(take_sequences(q, 200), sequences(0, 200));
    EXPECT_EQ(q.Get(0, *out), RAKO_STATUS_TIMEOUT);
    // Emptied, it takes messages again.
    EXPECT_EQ(q.Put(*numbered(7)), RAKO_STATUS_SUCCESS);
}

// A wait time of 0 means a poll: it reports a time-out at once on an empty queue, and a message
// that was taken is not handed out again.
TEST(MsgQueue, PollingGetTakesOneMessageThenTimesOut) {
    CDr3MsgQueue q(200);
    auto out = std::make_unique<DRWIRE_MSG>();
    EXPECT_EQ(q.Get(0, *out), RAKO_STATUS_TIMEOUT);
    ASSERT_EQ(q.Put(*numbered(42)), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(q.Get(0, *out), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(sequence_of(*out), 42u);
    EXPECT_EQ(q.Get(0, *out), RAKO_STATUS_TIMEOUT);
}

TEST(MsgQueue, GetCopiesTheWholeMessageAsPut) {
    CDr3MsgQueue q(2);
    auto in = std::make_unique<DRWIRE_MSG>();
    std::vector<unsigned char> data(DRWIRE_MAX_DATA);
    // Neighbouring bytes differ, and the pattern repeats after 256 bytes, so a copy that is
    // shifted by a few bytes or stops early does not compare equal.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7 + 3);
    rako::wire::build(*in, 0x5001, uint32_t(data.size()), data.data());
    ASSERT_EQ(q.Put(*in), RAKO_STATUS_SUCCESS);
    auto out = std::make_unique<DRWIRE_MSG>();
    ASSERT_EQ(q.Get(0, *out), RAKO_STATUS_SUCCESS);
    // Comparing the whole structure works because this message fills it. For a shorter one the
    // bytes behind its total length need not match, and same_message() is used instead.
    EXPECT_EQ(std::memcmp(in.get(), out.get(), sizeof(DRWIRE_MSG)), 0);
}

// A message of a given data length whose bytes say where they belong.
std::unique_ptr<DRWIRE_MSG> patterned(uint32_t data_len, uint32_t seed) {
    // The seed goes into the code as well as the bytes, so even messages without data can be told
    // apart.
    auto m = std::make_unique<DRWIRE_MSG>();
    std::vector<unsigned char> data(data_len);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 31 + seed);
    rako::wire::build(*m, 0x5000 + seed, data_len, data.data());
    return m;
}

bool same_message(const DRWIRE_MSG& a, const DRWIRE_MSG& b) {
    // The total lengths are compared first, so the size taken from a is good for b too. Bytes
    // behind that size are left out, as they are not part of the message.
    return a.nTotalLen == b.nTotalLen && std::memcmp(&a, &b, rako::wire::total_size(a)) == 0;
}

// Short messages and long ones are stored apart; sizes on both sides of
// that line, mixed and wrapping around, come out as they went in.
TEST(MsgQueue, MessagesOfEverySizeComeOutAsPutThroughGetAndGetBatch) {
    // Lengths 223 to 226 lie around a total of 256 bytes, 32 of header and 224 of data. Nine
    // lengths in three rounds send 27 messages through 3 slots, so each slot is used again for
    // messages of different sizes.
    const uint32_t lengths[] = {0, 4, 223, 224, 225, 226, 1000, DRWIRE_MAX_DATA - 1, DRWIRE_MAX_DATA};
    for (bool batched : {false, true}) {
        CDr3MsgQueue q(3);
        rako::MessageBatch batch;
        auto out = std::make_unique<DRWIRE_MSG>();
        uint32_t seed = 0;
        for (int round = 0; round < 3; ++round) {
            for (uint32_t len : lengths) {
                auto in = patterned(len, ++seed);
                ASSERT_EQ(q.Put(*in), RAKO_STATUS_SUCCESS);
                if (batched) {
                    ASSERT_EQ(q.GetBatch(0, batch), RAKO_STATUS_SUCCESS);
                    ASSERT_TRUE(batch.Next(*out));
                    // This call finds nothing and must also leave *out as it was, because the
                    // comparison below still reads the message from it.
                    EXPECT_FALSE(batch.Next(*out));
                } else {
                    ASSERT_EQ(q.Get(0, *out), RAKO_STATUS_SUCCESS);
                }
                EXPECT_TRUE(same_message(*in, *out)) << "data length " << len << (batched ? ", batched" : "");
            }
        }
    }
}

// A host callback may write to a message before it is queued: a header
// length out of range is stored and taken as the largest message, never as
// what it claims.
TEST(MsgQueue, HeaderLengthBeyondTheLimitIsTakenAtTheLargestSize) {
    // The message really has the largest size, so storing it at that size reads bytes that exist.
    auto in = patterned(DRWIRE_MAX_DATA, 7);
    in->nTotalLen = 0xFFFFFFFFu;
    CDr3MsgQueue q(3);
    rako::MessageBatch batch;
    auto out = std::make_unique<DRWIRE_MSG>();
    ASSERT_TRUE(batch.Add(*in));
    // PutBatch empties the batch, so the same object can receive messages from GetBatch below.
    // This message was queued first and is the one that Get takes.
    ASSERT_EQ(q.PutBatch(batch), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(q.Put(*in), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(q.Get(0, *out), RAKO_STATUS_SUCCESS);
    // The comparison covers the header, so the false length itself must come out unchanged; it is
    // just not used as a size.
    EXPECT_EQ(std::memcmp(in.get(), out.get(), DRWIRE_MAX_MSG), 0);
    ASSERT_EQ(q.GetBatch(0, batch), RAKO_STATUS_SUCCESS);
    ASSERT_TRUE(batch.Next(*out));
    EXPECT_EQ(std::memcmp(in.get(), out.get(), DRWIRE_MAX_MSG), 0);
    EXPECT_FALSE(batch.Next(*out));
}

TEST(MsgQueue, GetBatchTakesEveryMessageThatFitsInOrderAndLeavesTheRest) {
    CDr3MsgQueue q(200);
    rako::MessageBatch batch;
    auto out = std::make_unique<DRWIRE_MSG>();
    EXPECT_EQ(q.GetBatch(0, batch), RAKO_STATUS_TIMEOUT);
    EXPECT_FALSE(batch.Next(*out));

    for (uint32_t i = 0; i < 150; ++i) ASSERT_EQ(q.Put(*numbered(i)), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(q.GetBatch(0, batch), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(q.Count(), 0u);
    for (uint32_t i = 0; i < 150; ++i) {
        ASSERT_TRUE(batch.Next(*out));
        EXPECT_EQ(sequence_of(*out), i);
    }
    EXPECT_FALSE(batch.Next(*out));

    // Messages of the largest size: two fit, the rest wait their turn.
    std::vector<std::unique_ptr<DRWIRE_MSG>> big;
    for (uint32_t i = 0; i < 5; ++i) {
        big.push_back(patterned(DRWIRE_MAX_DATA, i));
        ASSERT_EQ(q.Put(*big.back()), RAKO_STATUS_SUCCESS);
    }
    size_t taken = 0;
    for (int call = 0; call < 3; ++call) {
        ASSERT_EQ(q.GetBatch(0, batch), RAKO_STATUS_SUCCESS);
        size_t in_call = 0;
        while (batch.Next(*out)) {
            ASSERT_LT(taken, big.size());
            EXPECT_TRUE(same_message(*big[taken++], *out));
            ++in_call;
        }
        EXPECT_GE(in_call, 1u);
        EXPECT_LE(in_call, 2u);
    }
    EXPECT_EQ(taken, big.size());
    EXPECT_EQ(q.GetBatch(0, batch), RAKO_STATUS_TIMEOUT);
    EXPECT_FALSE(batch.Next(*out)) << "a call that takes nothing leaves an empty batch";
}

TEST(MsgQueue, PutBatchStoresWhatFitsInOrderAndDropsTheRest) {
    CDr3MsgQueue q(5);
    rako::MessageBatch batch;
    EXPECT_EQ(q.PutBatch(batch), RAKO_STATUS_SUCCESS) << "an empty batch";
    ASSERT_EQ(q.Put(*numbered(100)), RAKO_STATUS_SUCCESS);
    for (uint32_t i = 0; i < 8; ++i) ASSERT_TRUE(batch.Add(*numbered(i)));
    EXPECT_EQ(q.PutBatch(batch), RAKO_STATUS_TIMEOUT);
    EXPECT_EQ(batch.Count(), 0u);
    EXPECT_EQ(q.Count(), 5u);
    auto out = std::make_unique<DRWIRE_MSG>();
    EXPECT_EQ(take_sequences(q, 5), (std::vector<uint32_t>{100, 0, 1, 2, 3}));
    EXPECT_EQ(q.Get(0, *out), RAKO_STATUS_TIMEOUT);
    // A full queue takes none of it.
    for (uint32_t i = 0; i < 5; ++i) ASSERT_EQ(q.Put(*numbered(i)), RAKO_STATUS_SUCCESS);
    ASSERT_TRUE(batch.Add(*numbered(9)));
    EXPECT_EQ(q.PutBatch(batch), RAKO_STATUS_TIMEOUT);
    EXPECT_EQ(q.Count(), 5u);
}

TEST(MsgQueue, PutBatchWakesAWaitingReader) {
    CDr3MsgQueue q(200);
    auto out = std::make_unique<DRWIRE_MSG>();
    std::thread writer([&] {
        EXPECT_TRUE(comes_to_sleep(q, 1, 0));
        rako::MessageBatch batch;
        EXPECT_TRUE(batch.Add(*numbered(1)));
        EXPECT_TRUE(batch.Add(*numbered(2)));
        q.PutBatch(batch);
    });
    ASSERT_EQ(q.Get(-1, *out), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(sequence_of(*out), 1u);
    writer.join();
    ASSERT_EQ(q.Get(0, *out), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(sequence_of(*out), 2u);
}

TEST(MsgQueue, CloseEndsEveryWaitAndRefusesWhatComesAfter) {
    CDr3MsgQueue q(2);
    auto out = std::make_unique<DRWIRE_MSG>();
    ASSERT_EQ(q.Put(*numbered(1)), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(q.Put(*numbered(2)), RAKO_STATUS_SUCCESS);
    // A reader waiting on an empty queue, and a writer waiting for room in
    // a full one.
    CDr3MsgQueue empty(2);
    std::atomic<int32_t> read_result{-1}, put_result{-1};
    std::thread reader([&] {
        auto m = std::make_unique<DRWIRE_MSG>();
        read_result = empty.Get(-1, *m);
    });
    std::thread writer([&] { put_result = q.Put(*numbered(3), 60000); });
    EXPECT_TRUE(comes_to_sleep(empty, 1, 0));
    EXPECT_TRUE(comes_to_sleep(q, 0, 1));
    empty.Close();
    q.Close();
    reader.join();
    writer.join();
    EXPECT_EQ(read_result, RAKO_STATUS_FAILED);
    EXPECT_EQ(put_result, RAKO_STATUS_FAILED);
    EXPECT_EQ(q.Get(0, *out), RAKO_STATUS_FAILED) << "what the queue still holds is not handed out";
    EXPECT_EQ(q.Get(-1, *out), RAKO_STATUS_FAILED);
    EXPECT_EQ(q.Put(*numbered(4)), RAKO_STATUS_FAILED);
}

TEST(MsgQueue, FlushEmptiesEvenAFullQueueAndItFillsAgain) {
    CDr3MsgQueue q(3);
    for (uint32_t i = 0; i < 3; ++i) ASSERT_EQ(q.Put(*numbered(i)), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(q.Flush(), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(q.Count(), 0u);
    auto out = std::make_unique<DRWIRE_MSG>();
    EXPECT_EQ(q.Get(0, *out), RAKO_STATUS_TIMEOUT);
    for (uint32_t i = 10; i < 13; ++i) ASSERT_EQ(q.Put(*numbered(i)), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(q.Get(0, *out), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(sequence_of(*out), 10u);
}

TEST(MsgQueue, GetWaitsForAMessagePutByAnotherThread) {
    CDr3MsgQueue q(4);
    std::thread producer([&] {
        EXPECT_TRUE(comes_to_sleep(q, 1, 0));
        q.Put(*numbered(5));
    });
    auto out = std::make_unique<DRWIRE_MSG>();
    EXPECT_EQ(q.Get(-1, *out), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(sequence_of(*out), 5u);
    producer.join();
}

TEST(MsgQueue, ConcurrentReadersTakeEveryMessageExactlyOnce) {
    constexpr uint32_t kMessages = 3000;
    constexpr int kReaders = 4;
    CDr3MsgQueue q(16);  // small, so that the writer often finds it full
    std::vector<std::atomic<int>> seen(kMessages);
    std::atomic<bool> out_of_range{false};

    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&] {
            auto m = std::make_unique<DRWIRE_MSG>();
            for (;;) {
                if (q.Get(-1, *m) != RAKO_STATUS_SUCCESS) continue;
                if (m->nCode == kStopCode) return;
                const uint32_t seq = sequence_of(*m);
                if (seq >= kMessages) {
                    out_of_range = true;
                    continue;
                }
                seen[seq].fetch_add(1);
            }
        });
    }
    auto put_retrying = [&](const DRWIRE_MSG& m) {
        while (q.Put(m) == RAKO_STATUS_TIMEOUT) std::this_thread::yield();
    };
    for (uint32_t i = 0; i < kMessages; ++i) put_retrying(*numbered(i));
    for (int r = 0; r < kReaders; ++r) put_retrying(*numbered(0, kStopCode));
    for (auto& t : readers) t.join();

    EXPECT_FALSE(out_of_range);
    for (uint32_t i = 0; i < kMessages; ++i) ASSERT_EQ(seen[i].load(), 1) << "message " << i;
    EXPECT_EQ(q.Count(), 0u);
}

TEST(MsgQueue, WaitingPutGetsInOnceReadersMakeRoom) {
    CDr3MsgQueue q(4);
    for (uint32_t i = 0; i < 4; ++i) ASSERT_EQ(q.Put(*numbered(i)), RAKO_STATUS_SUCCESS);
    auto out = std::make_unique<DRWIRE_MSG>();
    std::thread reader([&] {
        EXPECT_TRUE(comes_to_sleep(q, 0, 1));
        for (uint32_t i = 0; i < 2; ++i) ASSERT_EQ(q.Get(0, *out), RAKO_STATUS_SUCCESS);
    });
    EXPECT_EQ(q.Put(*numbered(4), 10000), RAKO_STATUS_SUCCESS);
    reader.join();
    EXPECT_EQ(take_sequences(q, 3), sequences(2, 5));
}

TEST(MsgQueue, WaitingPutTakesASingleFreedSlotByItsDeadlineOrDrops) {
    CDr3MsgQueue q(4);
    for (uint32_t i = 0; i < 4; ++i) ASSERT_EQ(q.Put(*numbered(i)), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(q.Put(*numbered(99), 30), RAKO_STATUS_TIMEOUT);
    auto out = std::make_unique<DRWIRE_MSG>();
    std::thread reader([&] {
        EXPECT_TRUE(comes_to_sleep(q, 0, 1));
        ASSERT_EQ(q.Get(0, *out), RAKO_STATUS_SUCCESS);
    });
    EXPECT_EQ(q.Put(*numbered(4), 1000), RAKO_STATUS_SUCCESS);
    reader.join();
    EXPECT_EQ(q.Count(), 4u);
    EXPECT_EQ(take_sequences(q, 4), sequences(1, 5));
}

TEST(MsgQueue, FlushLetsEveryWaitingWriterIn) {
    CDr3MsgQueue q(2);
    for (uint32_t i = 0; i < 2; ++i) ASSERT_EQ(q.Put(*numbered(i)), RAKO_STATUS_SUCCESS);
    std::atomic<int> in{0};
    std::vector<std::thread> writers;
    for (uint32_t w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            if (q.Put(*numbered(10 + w), 10000) == RAKO_STATUS_SUCCESS) ++in;
        });
    EXPECT_TRUE(comes_to_sleep(q, 0, 2));
    EXPECT_EQ(q.Flush(), RAKO_STATUS_SUCCESS);
    for (auto& t : writers) t.join();
    EXPECT_EQ(in.load(), 2);
    EXPECT_EQ(q.Count(), 2u);
}

// A writer that streams in bursts and publishes only at the end: the
// half-full rule alone must keep its reader awake, or one side would sleep
// until its time-out (and then take what is there). The reader takes one
// message at a time, or every message there is; the writer puts under the
// writers' lock, or as the only writer without it.
TEST(MsgQueue, BatchedStreamReachesAWaitingReaderWithoutAMissedWakeUp) {
    using std::chrono::steady_clock;
    constexpr uint32_t kMessages = 100000;
    constexpr int32_t kTimeoutMs = 10000;
    // No call may come near its time-out: only a missed wake-up waits that long.
    constexpr auto kLongestCall = std::chrono::milliseconds(kTimeoutMs / 2);
    for (auto [batch_reader, writers] :
         {std::pair{false, CDr3MsgQueue::Writers::Many}, std::pair{true, CDr3MsgQueue::Writers::Many},
          std::pair{false, CDr3MsgQueue::Writers::One}, std::pair{true, CDr3MsgQueue::Writers::One}}) {
        SCOPED_TRACE(batch_reader ? "batch reader" : "single reader");
        SCOPED_TRACE(writers == CDr3MsgQueue::Writers::One ? "one writer" : "writers' lock");
        CDr3MsgQueue q(16, writers);
        std::atomic<uint32_t> dropped{0};
        std::atomic<bool> writer_waited_out{false};
        std::thread writer([&] {
            for (uint32_t i = 0; i < kMessages; ++i) {
                auto start = steady_clock::now();
                if (q.Put(*numbered(i), kTimeoutMs, CDr3MsgQueue::Wake::Batched) != RAKO_STATUS_SUCCESS) ++dropped;
                if (steady_clock::now() - start > kLongestCall) writer_waited_out = true;
            }
            q.Publish();
        });
        auto out = std::make_unique<DRWIRE_MSG>();
        rako::MessageBatch batch;
        uint32_t next = 0, out_of_order = 0;
        bool reader_waited_out = false;
        while (next < kMessages) {
            auto start = steady_clock::now();
            if (batch_reader) {
                ASSERT_EQ(q.GetBatch(kTimeoutMs, batch), RAKO_STATUS_SUCCESS) << "message " << next;
                while (batch.Next(*out))
                    if (sequence_of(*out) != next++) ++out_of_order;
            } else {
                ASSERT_EQ(q.Get(kTimeoutMs, *out), RAKO_STATUS_SUCCESS) << "message " << next;
                if (sequence_of(*out) != next++) ++out_of_order;
            }
            if (steady_clock::now() - start > kLongestCall) reader_waited_out = true;
        }
        writer.join();
        EXPECT_EQ(dropped.load(), 0u);
        EXPECT_EQ(out_of_order, 0u);
        EXPECT_EQ(next, kMessages);
        EXPECT_FALSE(writer_waited_out.load());
        EXPECT_FALSE(reader_waited_out);
    }
}

TEST(MsgQueue, PublishWakesAReaderForABatchedMessage) {
    CDr3MsgQueue q(200);
    auto out = std::make_unique<DRWIRE_MSG>();
    std::thread writer([&] {
        EXPECT_TRUE(comes_to_sleep(q, 1, 0));
        q.Put(*numbered(3), 0, CDr3MsgQueue::Wake::Batched);
        q.Publish();
    });
    EXPECT_EQ(q.Get(-1, *out), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(sequence_of(*out), 3u);
    writer.join();
}

// A thread of one side that does not wait must not queue up behind one of
// the same side that waits without limit (a host polling a queue another
// thread of it is blocked on).
TEST(MsgQueue, NonWaitingCallsAreNotHeldUpByAWaitingThreadOfTheirSide) {
    CDr3MsgQueue q(1);
    auto out = std::make_unique<DRWIRE_MSG>();
    auto returns_at_once = [](auto call) {
        auto f = std::async(std::launch::async, call);
        bool returned = f.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        return std::make_pair(returned, std::move(f));
    };

    std::thread blocked_reader([&] { EXPECT_EQ(q.Get(-1, *out), RAKO_STATUS_SUCCESS); });
    EXPECT_TRUE(comes_to_sleep(q, 1, 0));
    auto other_out = std::make_unique<DRWIRE_MSG>();
    auto [polled, poll] = returns_at_once([&] { return q.Get(0, *other_out); });
    EXPECT_TRUE(polled);
    ASSERT_EQ(q.Put(*numbered(1)), RAKO_STATUS_SUCCESS);  // releases the blocked reader
    blocked_reader.join();
    EXPECT_EQ(poll.get(), RAKO_STATUS_TIMEOUT);

    ASSERT_EQ(q.Put(*numbered(2)), RAKO_STATUS_SUCCESS);  // now full
    std::thread blocked_writer([&] { EXPECT_EQ(q.Put(*numbered(3), 100000), RAKO_STATUS_SUCCESS); });
    EXPECT_TRUE(comes_to_sleep(q, 0, 1));
    auto [tried, attempt] = returns_at_once([&] { return q.Put(*numbered(4)); });
    EXPECT_TRUE(tried);
    ASSERT_EQ(q.Get(0, *out), RAKO_STATUS_SUCCESS);  // makes room for the blocked writer
    blocked_writer.join();
    EXPECT_EQ(attempt.get(), RAKO_STATUS_TIMEOUT);
}

#if defined(__linux__)
// Resident pages of this process, from /proc/self/statm.
long resident_pages() {
    long size = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    const int n = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return n == 2 ? resident : -1;
}

TEST(MsgQueue, NewQueueDoesNotMakeItsSlotsResident) {
    const long page = 4096;
    const long before = resident_pages();
    ASSERT_GT(before, 0);
    CDr3MsgQueue q(200);  // 200 slots of 32800 bytes: 6.5 MB if touched
    ASSERT_TRUE(q.Ok());
    ASSERT_EQ(q.Put(*numbered(1)), RAKO_STATUS_SUCCESS);  // one short message touches one page
    const long grown = (resident_pages() - before) * page;
    EXPECT_LT(grown, 1024 * 1024) << "resident memory grew by " << grown << " bytes";
}
#endif

}  // namespace
