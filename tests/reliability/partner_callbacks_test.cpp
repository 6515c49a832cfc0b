// Notification callbacks that command each other's connection: neither may
// wait for an answer the other's worker cannot read while it waits in turn.
#include <atomic>
#include <chrono>
#include <thread>

#include "ide_fixture.h"

namespace rako::test {
namespace {

using Clock = std::chrono::steady_clock;

// The state is static because the callback gets no object, only the user value given at open. That
// value is the slot index: user 0 writes results[0] and commands handles[1]. The members are
// atomic because callbacks and the test thread share them.
struct Crossing {
    static inline std::atomic<int32_t> handles[2] = {-1, -1};
    static inline std::atomic<int> arrived{0};
    static inline std::atomic<int32_t> results[2] = {-1, -1};
    static inline std::atomic<int64_t> spent_ms[2] = {0, 0};
    static void RAKO_CALL Callback(uint32_t user, int32_t type, void*) {
        if (type != RAKO_CB_ASYNC_MSG) return;
        // The wait below is bounded, so if the partner's callback never comes, this one goes on
        // alone after 3 seconds instead of hanging.
        ++arrived;
        // Both callbacks run before either commands: the worst case.
        auto end = Clock::now() + std::chrono::seconds(3);
        while (arrived < 2 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        auto start = Clock::now();
        results[user] = RAKO_GEN_UI_LOCK(handles[1 - user]);
        spent_ms[user] = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }
};

TEST_F(IdeTest, CallbacksCommandingEachOthersConnectionEndPromptlyWithoutAWrongResult) {
    TestIde other_ide;
    TestIde* ides[2] = {&ide_, &other_ide};
    for (int round = 0; round < 5; ++round) {
        // Left at 2 from the round before, this would let the first callback command without
        // waiting for its partner.
        Crossing::arrived = 0;
        for (uint32_t i = 0; i < 2; ++i) {
            Crossing::results[i] = -1;
            int32_t h = -1, port = ides[i]->Port();
            ASSERT_EQ(RAKO_OpenConnection(nullptr, &h, &port, nullptr, 0, &Crossing::Callback, i, nullptr, 0, nullptr),
                      RAKO_STATUS_SUCCESS);
            // Both handles must be stored before the pushes below, since each callback reads the
            // other's.
            Crossing::handles[i] = h;
            ASSERT_TRUE(ides[i]->WaitClients(round + 1));
        }
        for (TestIde* i : ides) ASSERT_TRUE(i->Push(notification(VNT_MESSAGE, {0})));
        // -1 marks a callback whose command has not returned yet.
        ASSERT_TRUE(eventually([] { return Crossing::results[0] != -1 && Crossing::results[1] != -1; }, 10000));
        int succeeded = 0;
        for (int i = 0; i < 2; ++i) {
            const int32_t r = Crossing::results[i];
            // Refused at once where it could not be answered, else answered.
            EXPECT_TRUE(r == RAKO_STATUS_SUCCESS || r == RAKO_STATUS_INVALID_CONTEXT) << "round " << round << ": " << r;
            EXPECT_LT(Crossing::spent_ms[i], 1000) << "round " << round << ": callback " << i << " waited";
            succeeded += r == RAKO_STATUS_SUCCESS;
        }
        // One refusal is enough to break the circular wait, so two refusals in a round count as a
        // failure.
        EXPECT_GE(succeeded, 1) << "round " << round;
        for (int i = 0; i < 2; ++i) ASSERT_EQ(RAKO_CloseConnection(Crossing::handles[i], 0), RAKO_STATUS_SUCCESS);
    }
}

}  // namespace
}  // namespace rako::test
