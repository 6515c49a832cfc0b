// The IDE sends notifications far faster than anyone reads them: the
// queues keep their oldest messages and drop the rest, memory stays
// bounded, and commands still complete.
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "commands_fixture.h"
#include "process_stats.h"
#include "protocol/wire.h"
#include "resident_memory.h"

namespace rako::test {
namespace {

constexpr uint32_t kAsyncQueueSlots = 200;
constexpr uint32_t kBuildQueueSlots = 100;

// A largest-size notification carrying its sequence number.
Bytes numbered(uint32_t n, uint32_t code = VNT_MESSAGE) {
    Bytes data(DRWIRE_MAX_DATA, 0x5A);
    std::memcpy(data.data(), u32le(n).data(), 4);
    return notification(code, data);
}

uint32_t sequence_of(const DRWIRE_MSG& m) { return wire::DataView(m).U32(0); }

using NotificationFlood = IdeTest;

TEST_F(NotificationFlood, UnreadQueuesKeepTheOldestAndMemoryStaysBounded) {
    ASSERT_EQ(Open(), RAKO_STATUS_SUCCESS);
    constexpr uint32_t kFlood = 6000;  // about 200 MB
    Bytes flood;
    flood.reserve(size_t(kFlood) * DRWIRE_MAX_MSG);
    for (uint32_t i = 0; i < kFlood; ++i) {
        Bytes m = numbered(i);
        flood.insert(flood.end(), m.begin(), m.end());
    }
    // Sent by the IDE right behind a command's answer, in one write.
    Script s;
    s.followups.push_back({std::move(flood)});
    ide_.On(GEN_SHOW, s);
    const auto before = int64_t(bench::resident_bytes());

    ASSERT_EQ(RAKO_GEN_SHOW(handle_), RAKO_STATUS_SUCCESS);
    // Queued behind the flood: answered only once the worker got through it.
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RAKO_GEN_HIDE(handle_), RAKO_STATUS_SUCCESS);
    const auto behind_flood = std::chrono::steady_clock::now() - start;
    const int64_t grown = int64_t(bench::resident_bytes()) - before;

    auto m = std::make_unique<DRWIRE_MSG>();
    for (int32_t q = 0; q < 3; ++q) {
        for (uint32_t i = 0; i < kAsyncQueueSlots; ++i) {
            ASSERT_EQ(RAKO_ReadAsyncQ(handle_, q, m.get(), 0), RAKO_STATUS_SUCCESS) << "queue " << q << " item " << i;
            ASSERT_EQ(sequence_of(*m), i) << "queue " << q;
        }
        EXPECT_EQ(RAKO_ReadAsyncQ(handle_, q, m.get(), 0), RAKO_STATUS_TIMEOUT) << "queue " << q;
    }
    // Three full queues of largest messages are about 20 MB.
    if (kResidentMemoryTells) {
        EXPECT_LT(grown, int64_t(64) << 20) << "resident memory grew by " << (grown >> 20) << " MB";
    }
    std::printf("flood: %u messages of %u bytes, answer behind it after %lld ms, resident growth %lld KB\n", kFlood,
                DRWIRE_MAX_MSG, (long long)std::chrono::duration_cast<std::chrono::milliseconds>(behind_flood).count(),
                (long long)(grown >> 10));

    // Once read, the queues fill again.
    ASSERT_TRUE(ide_.Push(numbered(7)));
    EXPECT_EQ(RAKO_ReadAsyncQ(handle_, 1, m.get(), 2000), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(sequence_of(*m), 7u);
}

// A build whose output outruns everyone: the build-output queue, which
// nobody reads, keeps its first lines and drops the rest, while the build
// itself gets every line and its completion.
using BuildOutputFlood = CommandsTest;

TEST_F(BuildOutputFlood, UnreadBuildQueueKeepsItsFirstLinesAndTheBuildGetsThemAll) {
    constexpr int kLines = 20000;
    auto line_text = [](int i) { return "compiling unit" + std::to_string(i) + ".c"; };
    Bytes stream;
    for (int i = 0; i < kLines; ++i) {
        Bytes l = build_output(line_text(i));
        stream.insert(stream.end(), l.begin(), l.end());
    }
    Bytes done = build_complete(BUILD_COMPLETE_OK);
    stream.insert(stream.end(), done.begin(), done.end());
    Script s;
    s.followups.push_back({std::move(stream)});
    ide_.On(PRJ_BUILD, s);

    EXPECT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(GetLastError(), (LastError{PRJ_BUILD_COMPLETE, DR_STATUS_SUCCESS, "No Error (OK)\n"}));
    const std::string text = build_output_text(handle_);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kLines);

    char line[RAKO_TEXT_BUFFER_MIN];
    for (uint32_t i = 0; i < kBuildQueueSlots; ++i) {
        ASSERT_EQ(RAKO_ReadBuildQ(handle_, line, 0), RAKO_STATUS_SUCCESS) << i;
        ASSERT_EQ(std::string(line), line_text(int(i)));
    }
    EXPECT_EQ(RAKO_ReadBuildQ(handle_, line, 0), RAKO_STATUS_TIMEOUT) << "the lines after the first 100 were dropped";
}

}  // namespace
}  // namespace rako::test
