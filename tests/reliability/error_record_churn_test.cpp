// Hosts that run each command on a short-lived thread (thread pools, a
// thread per test): every thread's error record goes with its thread, so
// neither the table nor resident memory grows, while the records of
// threads still alive stay intact.
#include <thread>
#include <vector>

#include "client/registry.h"
#include "commands_fixture.h"  // rejected()
#include "resident_memory.h"

#ifndef _WIN32
#  include "process_stats.h"
#endif

namespace rako::test {
namespace {

#ifdef _WIN32
constexpr bool kMeasureMemory = false;
#else
constexpr bool kMeasureMemory = kResidentMemoryTells;
#endif
// Enough for resident memory to show a record per thread where it is
// measured; far fewer where each thread costs milliseconds (the
// sanitizers, Wine).
constexpr int kThreads = kMeasureMemory ? 10000 : 1000;

class ErrorRecordChurn : public IdeTest {
  protected:
    void SetUp() override {
        IdeTest::SetUp();
        ASSERT_EQ(Open(true), RAKO_STATUS_SUCCESS);
    }
    size_t Records() { return Registry::Instance().At(handle_)->GetErrorRecords().Size(); }

    // One thread that fails one command, checks its own record and ends.
    void Churn(int threads) {
        for (int i = 0; i < threads; ++i) {
            std::thread([this] {
                EXPECT_EQ(RAKO_GEN_HIDE(handle_), RAKO_STATUS_COMMAND_ERROR);
                EXPECT_EQ(GetLastError(), (LastError{GEN_HIDE, DR_STATUS_FAILED, "hidden\n"}));
            }).join();
        }
    }
};

TEST_F(ErrorRecordChurn, RecordsGoWithTheirThreadsAndLiveOnesStayIntact) {
    ide_.On(GEN_HIDE, rejected(DR_STATUS_FAILED, "hidden"));
    ide_.On(GEN_SHOW, rejected(DR_STATUS_NOT_DEBUGGING, "shown"));
    ASSERT_EQ(RAKO_GEN_SHOW(handle_), RAKO_STATUS_COMMAND_ERROR);
    const LastError mine{GEN_SHOW, DR_STATUS_NOT_DEBUGGING, "shown\n"};

    // A thread that keeps its record through the churn.
    std::atomic<bool> churned{false};
    LastError survivor_before, survivor_after;
    std::thread survivor([&] {
        EXPECT_EQ(RAKO_GEN_HIDE(handle_), RAKO_STATUS_COMMAND_ERROR);
        survivor_before = GetLastError();
        while (!churned) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        survivor_after = GetLastError();
    });
    ASSERT_TRUE(eventually([&] { return Records() == 2; }));

    Churn(kThreads / 10);  // warms the allocator and the thread machinery
#ifndef _WIN32
    const size_t resident_before = bench::resident_bytes();
#endif
    Churn(kThreads - kThreads / 10);
    EXPECT_EQ(Records(), 2u) << "only the records of live threads are kept";
    if (kMeasureMemory) {
#ifndef _WIN32
        // The test IDE keeps every message it receives (some 100 bytes per
        // thread); a record kept per thread would add over 1 KiB each.
        const size_t grown = bench::resident_bytes() - std::min(resident_before, bench::resident_bytes());
        const size_t churned_threads = kThreads - kThreads / 10;
        EXPECT_LT(grown, churned_threads * sizeof(ErrorRecord) / 2) << "resident memory grew by " << grown << " bytes";
#endif
    }

    churned = true;
    survivor.join();
    EXPECT_EQ(survivor_after, survivor_before);
    EXPECT_EQ(survivor_after, (LastError{GEN_HIDE, DR_STATUS_FAILED, "hidden\n"}));
    EXPECT_EQ(GetLastError(), mine);
    EXPECT_EQ(Records(), 1u) << "the survivor's record went with it";
}

}  // namespace
}  // namespace rako::test
