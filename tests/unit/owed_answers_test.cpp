// Matching responses to the requests they answer, by order and code.
#include "client/owed_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rako {
namespace {

using Claim = OwedAnswers::Claim;
using Clock = OwedAnswers::Clock;
using std::chrono::milliseconds;

const Clock::time_point kT0{};

struct Step {
    enum Kind { kSendWaited, kSendUnwaited, kGiveUp, kWithdraw, kAnswer } kind;
    uint32_t code;
    int at_ms = 0;
    Claim expect = Claim::Nobody;  // for Answer
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    size_t owed_after;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class OwedAnswersCases : public ::testing::TestWithParam<Case> {};

TEST_P(OwedAnswersCases, EachResponseGoesToTheRequestItAnswers) {
    OwedAnswers owed;
    int i = 0;
    for (const Step& s : GetParam().steps) {
        const auto now = kT0 + milliseconds(s.at_ms);
        switch (s.kind) {
            case Step::kSendWaited:
                owed.Sent(s.code, true, now);
                break;
            case Step::kSendUnwaited:
                owed.Sent(s.code, false, now);
                break;
            case Step::kGiveUp:
                owed.GiveUp();
                break;
            case Step::kWithdraw:
                owed.Withdraw();
                break;
            case Step::kAnswer:
                EXPECT_EQ(owed.Match(s.code, now), s.expect) << "step " << i;
                break;
        }
        ++i;
    }
    EXPECT_EQ(owed.Owed(), GetParam().owed_after);
}

constexpr uint32_t kA = 0x2015, kB = 0x0001, kX = 0x1009;

INSTANTIATE_TEST_SUITE_P(
    Table, OwedAnswersCases,
    ::testing::Values(
        Case{"answered_in_time", {{Step::kSendWaited, kA}, {Step::kAnswer, kA, 1, Claim::Waiter}}, 0},
        Case{"late_answer_is_dropped_before_the_next_own",
             {{Step::kSendWaited, kA},
              {Step::kGiveUp, kA, 5000},
              {Step::kSendWaited, kA, 5600},
              {Step::kAnswer, kA, 5601, Claim::Owed},
              {Step::kAnswer, kA, 5602, Claim::Waiter}},
             0},
        Case{"lost_answer_is_skipped_by_a_later_code",
             {{Step::kSendWaited, kA},
              {Step::kGiveUp, kA, 5000},
              {Step::kSendWaited, kB, 5001},
              {Step::kAnswer, kB, 5002, Claim::Waiter}},
             0},
        Case{"owed_answer_forgotten_after_the_keep_time",
             {{Step::kSendWaited, kA}, {Step::kGiveUp, kA, 5000}, {Step::kAnswer, kA, kAnswerKeptMs, Claim::Nobody}},
             0},
        Case{"two_cancels_nobody_waits_for",
             {{Step::kSendUnwaited, kX},
              {Step::kSendUnwaited, kX, 1},
              {Step::kSendWaited, kB, 2},
              {Step::kAnswer, kX, 3, Claim::Owed},
              {Step::kAnswer, kX, 4, Claim::Owed},
              {Step::kAnswer, kB, 5, Claim::Waiter}},
             0},
        Case{"cancel_behind_the_waiting_command",
             {{Step::kSendWaited, kA},
              {Step::kSendUnwaited, kX, 1},
              {Step::kAnswer, kA, 2, Claim::Waiter},
              {Step::kAnswer, kX, 3, Claim::Owed}},
             0},
        Case{"wrong_word_still_reaches_the_waiter",
             {{Step::kSendWaited, kA}, {Step::kAnswer, kA + 1, 1, Claim::Waiter}},
             0},
        Case{"unsent_request_owes_nothing",
             {{Step::kSendWaited, kA}, {Step::kWithdraw, kA, 1}, {Step::kAnswer, kA, 2, Claim::Nobody}},
             0},
        Case{"given_up_answer_still_owed", {{Step::kSendWaited, kA}, {Step::kGiveUp, kA, 5000}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OwedAnswers, SameCodeMustWaitUntilTheOwedAnswerCameOrWasForgotten) {
    OwedAnswers owed;
    owed.Sent(kA, true, kT0);
    EXPECT_EQ(owed.OwedUntil(kA, kT0), Clock::time_point::min()) << "a waited answer is not owed";
    owed.GiveUp();
    EXPECT_EQ(owed.OwedUntil(kA, kT0 + milliseconds(5000)), kT0 + milliseconds(kAnswerKeptMs));
    EXPECT_EQ(owed.OwedUntil(kB, kT0 + milliseconds(5000)), Clock::time_point::min());
    EXPECT_EQ(owed.OwedUntil(kA, kT0 + milliseconds(kAnswerKeptMs)), Clock::time_point::min());
}

}  // namespace
}  // namespace rako
