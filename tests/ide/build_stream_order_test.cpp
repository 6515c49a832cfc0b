// A build's stream as the host sees it: what the worker announces reaches
// it on the worker's thread, in wire order, before the build returns; a
// loss mid-build ends the build; lines split across reads are taken whole.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commands_fixture.h"

namespace rako::test {
namespace {

// What the callback saw, and on which thread.
struct Seen {
    int32_t type;
    uint32_t code;
    std::thread::id thread;
};

struct Recorder {
    static inline std::mutex mu;
    static inline std::vector<Seen> seen;
    static void RAKO_CALL Callback(uint32_t, int32_t type, void* data) {
        const bool message = type == RAKO_CB_ASYNC_MSG || type == RAKO_CB_BUILD_OUTPUT;
        const uint32_t code = message ? static_cast<const DRWIRE_MSG*>(data)->nCode : 0;
        // Slow enough that a build returning before the worker is through
        // would show.
        if (type == RAKO_CB_ASYNC_MSG && code == DBG_CHANGE_BP)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard<std::mutex> g(mu);
        seen.push_back({type, code, std::this_thread::get_id()});
    }
    static std::vector<Seen> Take() {
        std::lock_guard<std::mutex> g(mu);
        return std::exchange(seen, {});
    }
    static size_t Count(int32_t type) {
        std::lock_guard<std::mutex> g(mu);
        return size_t(std::count_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.type == type; }));
    }
};

class BuildStream : public IdeTest {
  protected:
    void SetUp() override {
        IdeTest::SetUp();
        Recorder::Take();
        ide_.On(DBG_EXIT, rejected(DR_STATUS_NOT_DEBUGGING, "not debugging"));
        ASSERT_EQ(Open(&Recorder::Callback), RAKO_STATUS_SUCCESS);
        ASSERT_TRUE(ide_.WaitClients(1));
    }
};

TEST_F(BuildStream, NotificationsBetweenLinesReachTheWorkerInWireOrderBeforeTheBuildReturns) {
    constexpr int kLines = 300;
    Bytes stream;
    std::vector<uint32_t> wire_order;  // of every notification before the completion
    for (int i = 0; i < kLines; ++i) {
        stream = concat({stream, build_output("compiling " + std::to_string(i) + ".c")});
        wire_order.push_back(PRJ_BUILD_OUTPUT);
        if (i == 100 || i == 200) {
            const uint32_t code = i == 100 ? VNT_MESSAGE : DBG_CHANGE_BP;
            stream = concat({stream, notification(code, u32le(uint32_t(i)))});
            wire_order.push_back(code);
        }
    }
    Script s;
    s.glue_first_followup = true;
    s.followups.push_back({concat({stream, build_complete(BUILD_COMPLETE_OK)})});
    ide_.On(PRJ_BUILD, s);
    // A few rounds: where the stream behind the response is read varies.
    for (int round = 1; round <= 5; ++round) {
        ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
        // Taken at once: nothing may still be on its way to the worker's callback.
        std::vector<Seen> seen = Recorder::Take();
        std::vector<uint32_t> announced;
        std::vector<std::thread::id> worker_threads;
        size_t lines_here = 0;
        for (const Seen& n : seen) {
            if (n.type == RAKO_CB_ASYNC_MSG) {
                announced.push_back(n.code);
                worker_threads.push_back(n.thread);
            }
            if (n.type == RAKO_CB_BUILD_OUTPUT) {
                EXPECT_EQ(n.thread, std::this_thread::get_id()) << "round " << round;
                ++lines_here;
            }
        }
        EXPECT_EQ(lines_here, size_t(kLines)) << "round " << round;
        // The completion's own announcement may still be running.
        const bool completion_announced = announced.size() == wire_order.size() + 1;
        if (completion_announced) {
            EXPECT_EQ(announced.back(), uint32_t(PRJ_BUILD_COMPLETE));
            announced.pop_back();
        }
        EXPECT_EQ(announced, wire_order) << "round " << round;
        ASSERT_FALSE(worker_threads.empty());
        EXPECT_NE(worker_threads.front(), std::this_thread::get_id());
        EXPECT_TRUE(std::all_of(worker_threads.begin(), worker_threads.end(),
                                [&](std::thread::id t) { return t == worker_threads.front(); }));
        // Let the completion's announcement end before the next round.
        if (!completion_announced) {
            ASSERT_TRUE(eventually([] { return Recorder::Count(RAKO_CB_ASYNC_MSG) == 1; }));
            Recorder::Take();
        }
    }
}

TEST_F(BuildStream, LossMidBuildEndsTheBuildAsBefore) {
    constexpr int kLines = 50;
    Bytes stream;
    std::string expected;
    for (int i = 0; i < kLines; ++i) {
        const std::string line = "compiling " + std::to_string(i) + ".c";
        stream = concat({stream, build_output(line)});
        expected += line + "\n";
    }
    ide_.On(PRJ_BUILD, followed_by({stream}));
    int32_t result = -1;
    LastError error;
    std::thread builder([&] {
        result = RAKO_PRJ_BUILD(handle_, 0);
        error = GetLastError();
    });
    // The IDE goes once the build has every line: it waits for more.
    // Not fatal while the builder runs: dropping the IDE ends it, so it is joined.
    EXPECT_TRUE(eventually([] { return Recorder::Count(RAKO_CB_BUILD_OUTPUT) == size_t(kLines); }));
    const auto start = std::chrono::steady_clock::now();
    ide_.DropClient();
    builder.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "no wait for the time-out";
    EXPECT_EQ(result, RAKO_STATUS_FAILED);
    EXPECT_EQ(error, (LastError{PRJ_BUILD, DR_STATUS_FAILED, "RAKO Internal Error\n"}));
    ASSERT_TRUE(eventually([] { return Recorder::Count(RAKO_CB_DISCONNECTED) == 1; }));
    EXPECT_EQ(build_output_text(handle_), expected);
}

struct SplitCase {
    const char* name;
    size_t at;  // bytes into the second line where the first write ends
};

class LinesSplitAcrossReads : public BuildStream, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(LinesSplitAcrossReads, AreEachTakenWholeOnce) {
    const std::vector<std::string> lines = {"compiling a.c", "linking b", "Program Size: 12"};
    const Bytes first = build_output(lines[0]);
    const Bytes stream =
        concat({first, build_output(lines[1]), build_output(lines[2]), build_complete(BUILD_COMPLETE_OK)});
    const size_t cut = first.size() + GetParam().at;
    Script s;
    // The build waits on the socket with part of a line framed.
    s.followups.push_back({Bytes(stream.begin(), stream.begin() + std::ptrdiff_t(cut))});
    s.followups.push_back({Bytes(stream.begin() + std::ptrdiff_t(cut), stream.end()), 50});
    ide_.On(PRJ_BUILD, s);
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(GetLastError(), (LastError{PRJ_BUILD_COMPLETE, DR_STATUS_SUCCESS, "No Error (OK)\n"}));
    EXPECT_EQ(build_output_text(handle_), lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n");
    EXPECT_EQ(Recorder::Count(RAKO_CB_BUILD_OUTPUT), lines.size());
    EXPECT_EQ(drain_build_queue(handle_), lines);
}

INSTANTIATE_TEST_SUITE_P(Table, LinesSplitAcrossReads,
                         ::testing::Values(SplitCase{"at_a_boundary", 0}, SplitCase{"in_the_header", 10},
                                           SplitCase{"in_the_text", 40}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rako::test
