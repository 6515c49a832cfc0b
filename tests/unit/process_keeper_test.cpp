// The IDE a connection launches: what is refused before anything starts,
// and the wait for an IDE asked to exit to give its port up.
#include "client/process_keeper.h"

#include <gtest/gtest.h>

#include <atomic>

#include "RAKO.h"
#include "platform/platform.h"
#include "unit/port_helpers.h"

namespace rako {
namespace {

TEST(ProcessKeeper, MissingProgramIsRefusedAndNothingIsLaunched) {
    ProcessKeeper keeper;
    EXPECT_EQ(keeper.LaunchFrom("/no/such/dir/ide", 0, 4000), RAKO_STATUS_INVALID_PARAM);
    EXPECT_FALSE(keeper.AutoLaunch());
}

TEST(ProcessKeeper, PortIsFreeOnlyOnceNothingListensThere) {
    const std::atomic<bool> no_cancel{false};
    platform::Socket listener = platform::listen_loopback(0);
    ASSERT_NE(listener, platform::kNoSocket);
    const int port = platform::local_port(listener);
    EXPECT_FALSE(ProcessKeeper::WaitPortFree(port, 200, no_cancel));
    platform::close_socket(listener);
    EXPECT_TRUE(ProcessKeeper::WaitPortFree(port, 200, no_cancel));
    EXPECT_TRUE(ProcessKeeper::WaitPortFree(test::unused_port(), 200, no_cancel));
}

TEST(ProcessKeeper, WaitForThePortEndsWhenCancelled) {
    platform::Socket listener = platform::listen_loopback(0);
    ASSERT_NE(listener, platform::kNoSocket);
    const std::atomic<bool> cancel{true};
    const uint32_t start = platform::tick_ms();
    EXPECT_FALSE(ProcessKeeper::WaitPortFree(platform::local_port(listener), 60000, cancel));
    EXPECT_LT(platform::tick_ms() - start, 10000u);
    platform::close_socket(listener);
}

}  // namespace
}  // namespace rako
