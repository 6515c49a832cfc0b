// The simulated IDE's process as the library launches, loses and ends it.
#include "e2e_fixture.h"
#include "process_tools.h"
#include "server/wire_server.h"

namespace rako::e2e {
namespace {

class LifecycleSession : public SimSession {
  protected:
    uint32_t SimPid() { return test::find_process_with_args({"-s" + std::to_string(port_)}); }
    size_t Disconnects() {
        size_t n = 0;
        for (const auto& s : seen_notifications()) n += s.type == RAKO_CB_DISCONNECTED;
        return n;
    }
    template <class Cond>
    bool Eventually(Cond c, int ms) {
        for (int waited = 0; !c(); waited += 20) {
            if (waited > ms) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
};

TEST_F(LifecycleSession, KilledIdeIsReportedOnceAndReplaced) {
    ASSERT_EQ(Launch(true), RAKO_STATUS_SUCCESS);
    uint32_t first = SimPid();
    if (first == 0) GTEST_SKIP() << "processes cannot be listed here";
    test::kill_process(first);
    ASSERT_TRUE(Eventually([&] { return SimPid() != 0 && SimPid() != first; }, 15000));
    EXPECT_TRUE(Eventually([&] { return RAKO_GEN_UI_LOCK(handle_) == RAKO_STATUS_SUCCESS; }, 10000));
    EXPECT_EQ(Disconnects(), 1u);
    EXPECT_FALSE(test::process_exists(first)) << "the killed IDE was reaped";
}

TEST_F(LifecycleSession, CloseAsksTheIdeToExitAndEndsIt) {
    ASSERT_EQ(Launch(true), RAKO_STATUS_SUCCESS);
    uint32_t pid = SimPid();
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
    // The simulated IDE exits on GEN_EXIT at once: the close waits for that,
    // not for the longest it would give an IDE that takes its time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    handle_ = -1;
    if (pid) {
        EXPECT_FALSE(test::process_exists(pid));
    }
    EXPECT_EQ(Disconnects(), 0u) << "an asked-for close is no loss";
    server::Listener again(port_);
    EXPECT_TRUE(again.Ok()) << "the port is free again";
}

}  // namespace
}  // namespace rako::e2e
