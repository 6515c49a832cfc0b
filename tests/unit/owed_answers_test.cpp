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

const Clock::time_point t0{};

struct Step {
    enum Kind { SendWaited, SendUnwaited, GiveUp, Withdraw, Answer } kind;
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
        const auto now = t0 + milliseconds(s.at_ms);
        switch (s.kind) {
            case Step::SendWaited:
                owed.Sent(s.code, true, now);
                break;
            case Step::SendUnwaited:
                owed.Sent(s.code, false, now);
                break;
            case Step::GiveUp:
                owed.GiveUp();
                break;
            case Step::Withdraw:
                owed.Withdraw();
                break;
            case Step::Answer:
                EXPECT_EQ(owed.Match(s.code, now), s.expect) << "step " << i;
                break;
        }
        ++i;
    }
    EXPECT_EQ(owed.owed(), GetParam().owed_after);
}

constexpr uint32_t A = 0x2015, B = 0x0001, X = 0x1009;

INSTANTIATE_TEST_SUITE_P(
    Table, OwedAnswersCases,
    ::testing::Values(
        Case{"answered_in_time", {{Step::SendWaited, A}, {Step::Answer, A, 1, Claim::Waiter}}, 0},
        Case{"late_answer_is_dropped_before_the_next_own",
             {{Step::SendWaited, A},
              {Step::GiveUp, A, 5000},
              {Step::SendWaited, A, 5600},
              {Step::Answer, A, 5601, Claim::Owed},
              {Step::Answer, A, 5602, Claim::Waiter}},
             0},
        Case{"lost_answer_is_skipped_by_a_later_code",
             {{Step::SendWaited, A},
              {Step::GiveUp, A, 5000},
              {Step::SendWaited, B, 5001},
              {Step::Answer, B, 5002, Claim::Waiter}},
             0},
        Case{"owed_answer_forgotten_after_the_keep_time",
             {{Step::SendWaited, A}, {Step::GiveUp, A, 5000}, {Step::Answer, A, kAnswerKeptMs, Claim::Nobody}},
             0},
        Case{"two_cancels_nobody_waits_for",
             {{Step::SendUnwaited, X},
              {Step::SendUnwaited, X, 1},
              {Step::SendWaited, B, 2},
              {Step::Answer, X, 3, Claim::Owed},
              {Step::Answer, X, 4, Claim::Owed},
              {Step::Answer, B, 5, Claim::Waiter}},
             0},
        Case{"cancel_behind_the_waiting_command",
             {{Step::SendWaited, A},
              {Step::SendUnwaited, X, 1},
              {Step::Answer, A, 2, Claim::Waiter},
              {Step::Answer, X, 3, Claim::Owed}},
             0},
        Case{
            "wrong_word_still_reaches_the_waiter", {{Step::SendWaited, A}, {Step::Answer, A + 1, 1, Claim::Waiter}}, 0},
        Case{"unsent_request_owes_nothing",
             {{Step::SendWaited, A}, {Step::Withdraw, A, 1}, {Step::Answer, A, 2, Claim::Nobody}},
             0},
        Case{"given_up_answer_still_owed", {{Step::SendWaited, A}, {Step::GiveUp, A, 5000}}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OwedAnswers, SameCodeMustWaitUntilTheOwedAnswerCameOrWasForgotten) {
    OwedAnswers owed;
    owed.Sent(A, true, t0);
    EXPECT_EQ(owed.OwedUntil(A, t0), Clock::time_point::min()) << "a waited answer is not owed";
    owed.GiveUp();
    EXPECT_EQ(owed.OwedUntil(A, t0 + milliseconds(5000)), t0 + milliseconds(kAnswerKeptMs));
    EXPECT_EQ(owed.OwedUntil(B, t0 + milliseconds(5000)), Clock::time_point::min());
    EXPECT_EQ(owed.OwedUntil(A, t0 + milliseconds(kAnswerKeptMs)), Clock::time_point::min());
}

}  // namespace
}  // namespace rako
