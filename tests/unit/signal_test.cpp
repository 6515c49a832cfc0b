// The one-permit signal.
#include <gtest/gtest.h>

#include <thread>

#include "client/signal.h"
#include "platform/platform.h"

namespace {

using rako::CDr3Signal;

// The second Post replaces the value but adds no permit: one Wait takes 4 and the next finds
// nothing.
TEST(Signal, TwoPostsGiveOneWaitWithTheSecondValue) {
    CDr3Signal s;
    s.Post(3);
    s.Post(4);
    int32_t v = 0;
    ASSERT_TRUE(s.Wait(0, v));
    EXPECT_EQ(v, 4);
    // A value that was never posted shows that the failed Wait leaves v untouched.
    v = 99;
    EXPECT_FALSE(s.Wait(0, v));
    EXPECT_EQ(v, 99);  // no value is yielded
}

TEST(Signal, WaitWithoutPostTimesOut) {
    CDr3Signal s;
    int32_t v = 0;
    EXPECT_FALSE(s.Wait(0, v));
    EXPECT_FALSE(s.Wait(10, v));
}

TEST(Signal, ClearDropsThePendingPermit) {
    CDr3Signal s;
    s.Post(1);
    s.Clear();
    int32_t v = 0;
    EXPECT_FALSE(s.Wait(0, v));
    s.Clear();  // nothing pending: harmless
    s.Post(2);
    ASSERT_TRUE(s.Wait(0, v));
    EXPECT_EQ(v, 2);
}

// The delay lets the wait normally begin first; should the post win, its permit is kept and the
// test still passes.
TEST(Signal, UnlimitedWaitReturnsOnAPostFromAnotherThread) {
    CDr3Signal s;
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        s.Post(7);
    });
    int32_t v = 0;
    EXPECT_TRUE(s.Wait(-1, v));
    EXPECT_EQ(v, 7);
    poster.join();
}

}  // namespace
