// Answers that come when their command no longer waits (it timed out, or
// nobody waits for a build cancel's answer) are dropped when they come:
// no command ever completes with an answer that belongs to another request.
#include <chrono>
#include <cstring>

#include "client/client.h"
#include "client/owed_answers.h"
#include "commands_fixture.h"
#include "short_timeouts.h"

namespace rako::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class OwedAnswerTest : public CommandsTest {
  protected:
    // The library's time, as it passes under the short time-outs.
    milliseconds Scaled(int32_t ms) const { return short_timeouts_.Scaled(ms); }

    // A read of 4 bytes at address; the test IDE echoes the request, so the
    // answer names the address it belongs to.
    int32_t ReadAt(uint64_t address, uint64_t& answered) {
        unsigned char buffer[sizeof(AMEM) + 4] = {};
        auto* m = reinterpret_cast<AMEM*>(buffer);
        m->nAddr = address;
        m->nBytes = 4;
        int32_t r = RAKO_DBG_MEM_READ(handle_, m, sizeof buffer);
        answered = m->nAddr;
        return r;
    }

    ShortTimeouts short_timeouts_;
};

TEST_F(OwedAnswerTest, AReadAnsweredAfterItsTimeOutNeverBecomesTheNextReadsAnswer) {
    Script echo;
    echo.echo = true;
    echo.delay_ms = int(Scaled(5500).count());  // half a second past the time-out
    echo.delay_every = 1000;                    // the first read only
    ide_.On(DBG_MEM_READ, echo);

    uint64_t answered = 0;
    EXPECT_EQ(ReadAt(0x1000, answered), RAKO_STATUS_TIMEOUT);
    EXPECT_EQ(GetLastError(), (LastError{DBG_MEM_READ, DR_STATUS_TIMEOUT, "Timed out waiting for a response\n"}));
    for (uint64_t address = 0x2000; address < 0x2000 + 7 * 0x100; address += 0x100) {
        answered = 0;
        EXPECT_EQ(ReadAt(address, answered), RAKO_STATUS_SUCCESS) << std::hex << address;
        EXPECT_EQ(answered, address) << "the read took another read's answer";
        EXPECT_EQ(GetLastError(), LastError{});
    }
}

TEST_F(OwedAnswerTest, AnAnswerThatNeverComesIsForgottenWhenAnotherCodesAnswerComes) {
    Script silent;
    silent.fault = Fault::NoAnswer;
    ide_.On(DBG_MEM_READ, silent);
    uint64_t answered = 0;
    EXPECT_EQ(ReadAt(0x1000, answered), RAKO_STATUS_TIMEOUT);

    // The IDE answers in order: this answer shows it went past the lost one.
    uint32_t major = 0, minor = 0;
    const auto start = Clock::now();
    EXPECT_EQ(RAKO_GEN_DRWIRE_VERSION(handle_, &major, &minor), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(major * 100 + minor, 207u);
    Script echo;
    echo.echo = true;
    ide_.On(DBG_MEM_READ, echo);
    EXPECT_EQ(ReadAt(0x3000, answered), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(answered, 0x3000u);
    EXPECT_LT(Clock::now() - start, Scaled(2500)) << "the lost answer held up later commands";
}

TEST_F(OwedAnswerTest, AnAnswerThatNeverComesFailsOnlyCommandsOfItsCodeWhileItIsOwed) {
    Script silent;
    silent.fault = Fault::NoAnswer;
    ide_.On(DBG_MEM_READ, silent);
    uint64_t answered = 0;
    const auto first_sent = Clock::now();
    EXPECT_EQ(ReadAt(0x1000, answered), RAKO_STATUS_TIMEOUT);
    Script echo;
    echo.echo = true;
    ide_.On(DBG_MEM_READ, echo);

    // A read's answer could not be told from the lost one: while that is
    // owed, a read waits for it up to half its time-out, then times out
    // with nothing sent. Once it is forgotten, reads are answered at once.
    int unsent = 0;
    for (uint64_t address = 0x3000;; address += 0x100) {
        auto start = Clock::now();
        const int32_t r = ReadAt(address, answered);
        EXPECT_LT(Clock::now() - start, Scaled(kResponseTimeoutMs.ms + 2000)) << "beyond its time-out";
        if (r == RAKO_STATUS_SUCCESS) {
            EXPECT_EQ(answered, address);
            break;
        }
        EXPECT_EQ(r, RAKO_STATUS_TIMEOUT);
        EXPECT_EQ(GetLastError(), (LastError{DBG_MEM_READ, DR_STATUS_TIMEOUT, "Timed out waiting for a response\n"}));
        ASSERT_LE(++unsent, 2);
    }
    EXPECT_LT(Clock::now() - first_sent, Scaled(kAnswerKeptMs.ms + 5000));
    size_t reads = 0;
    for (uint32_t code : ide_.ReceivedCodes()) reads += code == DBG_MEM_READ;
    EXPECT_EQ(reads, 2u) << "a read that timed out waiting for the owed answer went out";
    const auto start = Clock::now();
    EXPECT_EQ(ReadAt(0x9000, answered), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(answered, 0x9000u);
    EXPECT_LT(Clock::now() - start, Scaled(2500)) << "one lost answer held up every later command";
}

TEST_F(OwedAnswerTest, CancelsThatFindNoBuildLeaveTheNextCommandItsOwnAnswer) {
    // The cancel's answer comes while the next command already waits.
    Script cancel;
    cancel.delay_ms = 20;
    ide_.On(PRJ_BUILD_CANCEL, cancel);
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(RAKO_PRJ_BUILD_CANCEL(handle_), RAKO_STATUS_SUCCESS);
        ASSERT_EQ(RAKO_PRJ_BUILD_CANCEL(handle_), RAKO_STATUS_SUCCESS);
        uint32_t major = 0, minor = 0;
        EXPECT_EQ(RAKO_GEN_DRWIRE_VERSION(handle_, &major, &minor), RAKO_STATUS_SUCCESS) << "round " << round;
        EXPECT_EQ(GetLastError(), LastError{}) << "round " << round;
        EXPECT_EQ(RAKO_GEN_UI_LOCK(handle_), RAKO_STATUS_SUCCESS) << "round " << round;
    }
}

}  // namespace
}  // namespace rako::test
