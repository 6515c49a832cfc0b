// The exchange of one waited request: what becomes of its answer however
// the reader's delivery, the command's steps, a loss and a close interleave.
#include "client/exchange.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "protocol/wire.h"

namespace rako {
namespace {

using Answer = Exchange::Answer;
using Delivery = Exchange::Delivery;
using Clock = platform::SteadyClock;
using std::chrono::milliseconds;

constexpr uint32_t kCode = GEN_UI_LOCK;
constexpr uint32_t kOtherCode = GEN_GET_VERSION;

DRWIRE_MSG response(uint32_t code, uint32_t tag) {
    const uint32_t words[3] = {code, 0, tag};
    DRWIRE_MSG m{};
    wire::build(m, CMD_RESPONSE, sizeof words, words);
    return m;
}

uint32_t tag_of(const DRWIRE_MSG& m) { return wire::DataView(m).U32(8); }

class ExchangeTest : public ::testing::Test {
  protected:
    void Begin(uint32_t code, bool host = true) {
        wire::build(request_, code, 0, nullptr);
        ASSERT_TRUE(exchange_.Begin(&request_, host));
    }
    // Whether a request of this code may go out now, with no wait.
    int32_t MaySend(uint32_t code, bool host = true) { return exchange_.AwaitOwedAnswer(code, host, Clock::now()); }
    static Clock::time_point Soon() { return Clock::now() + milliseconds(20); }

    std::atomic<bool> answered_{false};
    Exchange exchange_{answered_};
    DRWIRE_MSG request_{};
};

TEST_F(ExchangeTest, AnswerThatOvertakesTheSendIsStashedUntilTheSendEnds) {
    Begin(kCode);
    EXPECT_EQ(exchange_.Deliver(response(kCode, 7)), Delivery::Stashed);
    EXPECT_TRUE(answered_.load());
    // The request is still being sent from its buffer: left untouched.
    EXPECT_EQ(request_.nCode, kCode);
    EXPECT_EQ(exchange_.Sent(), Answer::Copied);
    EXPECT_EQ(request_.nCode, uint32_t(CMD_RESPONSE));
    EXPECT_EQ(tag_of(request_), 7u);
    EXPECT_EQ(exchange_.End(true, Answer::Copied), Answer::Copied);
    EXPECT_EQ(MaySend(kCode), RAKO_STATUS_SUCCESS);
}

TEST_F(ExchangeTest, AnswerToASentRequestIsCopiedAndAnnounced) {
    Begin(kCode);
    ASSERT_EQ(exchange_.Sent(), Answer::None);
    std::thread reader([&] {
        std::this_thread::sleep_for(milliseconds(10));
        if (exchange_.Deliver(response(kCode, 8)) == Delivery::Copied) exchange_.Announce();
    });
    EXPECT_EQ(exchange_.Wait(Clock::now() + milliseconds(5000)), Answer::Copied);
    reader.join();
    EXPECT_EQ(tag_of(request_), 8u);
    EXPECT_EQ(exchange_.End(true, Answer::Copied), Answer::Copied);
}

TEST_F(ExchangeTest, LateAnswerAfterGiveUpIsDroppedAndTheNextExchangeGetsItsOwn) {
    Begin(kCode);
    ASSERT_EQ(exchange_.Sent(), Answer::None);
    EXPECT_EQ(exchange_.Wait(Soon()), Answer::None);
    EXPECT_EQ(exchange_.End(true, Answer::None), Answer::None);
    // Its answer is owed: a request of its code could not be told from it.
    EXPECT_EQ(MaySend(kCode), RAKO_STATUS_TIMEOUT);
    wire::build(request_, kOtherCode, 0, nullptr);
    EXPECT_EQ(exchange_.Deliver(response(kCode, 1)), Delivery::Owed);
    EXPECT_EQ(request_.nCode, kOtherCode) << "a dropped answer wrote to the buffer";
    EXPECT_EQ(MaySend(kCode), RAKO_STATUS_SUCCESS);

    Begin(kCode);
    ASSERT_EQ(exchange_.Sent(), Answer::None);
    EXPECT_EQ(exchange_.Deliver(response(kCode, 2)), Delivery::Copied);
    EXPECT_EQ(tag_of(request_), 2u);
}

TEST_F(ExchangeTest, RequestThatNeverWentOutOwesNothing) {
    Begin(kCode);
    ASSERT_EQ(exchange_.Sent(), Answer::None);
    EXPECT_EQ(exchange_.End(false, Answer::None), Answer::None);
    EXPECT_EQ(MaySend(kCode), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(exchange_.Deliver(response(kCode, 1)), Delivery::Unasked);
}

TEST_F(ExchangeTest, WordOnItsWayAtTheEndIsTakenThereNotByTheNextExchange) {
    Begin(kCode);
    ASSERT_EQ(exchange_.Sent(), Answer::None);
    // The command gave up just as the reader copied; the reader's word
    // comes after the command looked.
    EXPECT_EQ(exchange_.Deliver(response(kCode, 3)), Delivery::Copied);
    std::thread reader([&] {
        std::this_thread::sleep_for(milliseconds(10));
        exchange_.Announce();
    });
    EXPECT_EQ(exchange_.End(true, Answer::None), Answer::Copied);
    reader.join();
    EXPECT_EQ(tag_of(request_), 3u);

    Begin(kOtherCode);
    ASSERT_EQ(exchange_.Sent(), Answer::None);
    EXPECT_EQ(exchange_.Wait(Soon()), Answer::None) << "the next exchange took the earlier word";
}

// A loss or a close that strikes while the request is being sent or while
// its command waits.
struct Strike {
    const char* name;
    bool close;  // else the stream ends
    bool host;   // else the disconnect's own exchange
    bool while_sending;
    Answer answer;   // what the waiting command learns
    int32_t resend;  // whether a request of the same code may go out then
};

void PrintTo(const Strike& s, std::ostream* os) { *os << s.name; }

class ExchangeStrikes : public ExchangeTest, public ::testing::WithParamInterface<Strike> {};

TEST_P(ExchangeStrikes, EndTheWaitAsTheyShould) {
    const Strike& s = GetParam();
    Begin(kCode, s.host);
    auto strike = [&] { s.close ? exchange_.Close() : exchange_.StreamEnded(); };
    if (s.while_sending) strike();
    ASSERT_EQ(exchange_.Sent(), Answer::None);
    if (!s.while_sending) strike();
    const Answer got = exchange_.Wait(Soon());
    EXPECT_EQ(got, s.answer);
    EXPECT_EQ(exchange_.End(true, got), s.answer);
    EXPECT_EQ(MaySend(kCode, s.host), s.resend);
    // A close refuses every later host exchange, and only those.
    wire::build(request_, kOtherCode, 0, nullptr);
    EXPECT_EQ(exchange_.Begin(&request_, true), !s.close);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExchangeStrikes,
    ::testing::Values(
        // Nothing is answered on an ended stream: nothing stays owed.
        Strike{"loss_while_sending", false, true, true, Answer::Lost, RAKO_STATUS_SUCCESS},
        Strike{"loss_while_waiting", false, true, false, Answer::Lost, RAKO_STATUS_SUCCESS},
        Strike{"loss_under_the_disconnect", false, false, false, Answer::Lost, RAKO_STATUS_SUCCESS},
        // A close ends the host's wait; the stream stays, so its answer is owed.
        Strike{"close_while_sending", true, true, true, Answer::Lost, RAKO_STATUS_FAILED},
        Strike{"close_while_waiting", true, true, false, Answer::Lost, RAKO_STATUS_FAILED},
        // The disconnect's own exchange waits on through its close.
        Strike{"close_under_the_disconnect", true, false, false, Answer::None, RAKO_STATUS_TIMEOUT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExchangeTest, DisconnectExchangeStillGetsItsAnswerAfterTheClose) {
    exchange_.Close();
    Begin(kCode, false);
    ASSERT_EQ(exchange_.Sent(), Answer::None);
    EXPECT_EQ(exchange_.Deliver(response(kCode, 5)), Delivery::Copied);
    exchange_.Announce();
    EXPECT_EQ(exchange_.Wait(Soon()), Answer::Copied);
    EXPECT_EQ(exchange_.End(true, Answer::Copied), Answer::Copied);
}

TEST_F(ExchangeTest, NewStreamForgetsWhatTheOldOneOwed) {
    Begin(kCode);
    ASSERT_EQ(exchange_.Sent(), Answer::None);
    EXPECT_EQ(exchange_.End(true, Answer::None), Answer::None);
    ASSERT_EQ(MaySend(kCode), RAKO_STATUS_TIMEOUT);
    exchange_.NewStream();
    EXPECT_EQ(MaySend(kCode), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(exchange_.Deliver(response(kCode, 1)), Delivery::Unasked);
}

}  // namespace
}  // namespace rako
