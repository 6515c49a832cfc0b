// The IDE stalls: the command times out with its record, the connection
// stays usable, and the answer that comes late is never handed to the
// command after it.
#include <chrono>
#include <thread>

#include "client/client.h"
#include "commands_fixture.h"
#include "short_timeouts.h"

namespace rako::test {
namespace {

using Clock = std::chrono::steady_clock;

class IdeStallTest : public CommandsTest {
  protected:
    int32_t Status(int32_t& value) { return RAKO_DBG_STATUS(handle_, &value); }
    // Waits until the worker has routed everything the IDE sent before now.
    void Settle() {
        const size_t seen = notes_.Count(RAKO_CB_ASYNC_MSG);
        ASSERT_TRUE(ide_.Push(notification(VNT_MESSAGE, {0})));
        ASSERT_TRUE(eventually([&] { return notes_.Count(RAKO_CB_ASYNC_MSG) > seen; }));
    }
};

Script stalls(std::vector<Followup> late = {}) {
    Script s;
    s.fault = Fault::NoAnswer;
    s.followups = std::move(late);
    return s;
}

TEST_F(IdeStallTest, TimesOutWithTheRecordAndALateAnswerIsDropped) {
    // Five seconds as written; waited out at the test's scale.
    EXPECT_EQ(kResponseTimeoutMs.ms, 5000);
    ShortTimeouts short_timeouts;
    ide_.On(DBG_STATUS, stalls());
    int32_t value = -1;
    auto start = Clock::now();
    EXPECT_EQ(Status(value), RAKO_STATUS_TIMEOUT);
    auto spent = Clock::now() - start;
    EXPECT_GE(spent, short_timeouts.Scaled(4900));
    EXPECT_LT(spent, short_timeouts.Scaled(7000));
    EXPECT_EQ(GetLastError(), (LastError{DBG_STATUS, DR_STATUS_TIMEOUT, "Timed out waiting for a response\n"}));
    EXPECT_EQ(value, -1);

    // The answer comes after all, when no command waits.
    ASSERT_TRUE(ide_.Push(response(DBG_STATUS, 0, u32le(1))));
    Settle();
    Script answers;
    answers.payload = u32le(0);
    ide_.On(DBG_STATUS, answers);
    EXPECT_EQ(Status(value), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(value, 0) << "the command got its own answer, not the late one";
    EXPECT_EQ(GetLastError(), LastError{});
}

TEST_F(IdeStallTest, LateAnswerArrivingUnderTheNextCommandIsDroppedNotTaken) {
    // The IDE answers a second (of the library's time) after the time-out,
    // and only then reads the next request.
    ShortTimeouts short_timeouts;
    ide_.On(DBG_STATUS, stalls({{response(DBG_STATUS, 0, u32le(1)), int(short_timeouts.Scaled(6000).count())}}));
    int32_t value = -1;
    EXPECT_EQ(Status(value), RAKO_STATUS_TIMEOUT);

    // The late answer is owed to the status command and dropped; the
    // version's own answer comes after it.
    uint32_t major = 99, minor = 99;
    EXPECT_EQ(RAKO_GEN_DRWIRE_VERSION(handle_, &major, &minor), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(major * 100 + minor, 207u);
    EXPECT_EQ(GetLastError(), LastError{});
}

}  // namespace
}  // namespace rako::test
