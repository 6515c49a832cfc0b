// The answers the IDE still owes on one stream, in the order their requests
// went out: the IDE answers in order. A response is matched to the request
// it answers, so that an answer that comes after its command gave up (or
// the answer to a build cancel, which nobody waits for) is dropped instead
// of being taken for the answer of the command that waits at the time.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>

#include "client/timeouts.h"
#include "platform/deadline.h"

namespace rako {

// How long an answer is waited for in all, from when its request went out:
// its command waits kResponseTimeoutMs (5000 ms) of this; after that the
// answer is owed, and dropped when it comes, for the rest.
inline constexpr Timeout kAnswerKeptMs{10000};

class OwedAnswers {
  public:
    using Clock = platform::SteadyClock;

    // Whose answer a response is.
    enum class Claim {
        Waiter,  // the waiting command's
        Owed,    // a request nobody waits for any more: dropped
        Nobody,  // unasked
    };

    // A request is about to go out. waited: its command waits for the
    // answer (at most one does at a time, and it is the latest to go out
    // apart from unwaited ones).
    void Sent(uint32_t code, bool waited, Clock::time_point now);
    // The waiting command stopped waiting with its request out: its answer
    // is owed from now on.
    void GiveUp();
    // The waiting command's request never went out whole: nothing comes for it.
    void Withdraw();
    // A response with this command word arrived. Owed answers the IDE went
    // past (a later request's answer came first) or kept too long are
    // forgotten on the way.
    [[nodiscard]] Claim Match(uint32_t word, Clock::time_point now);
    // Until when an answer to a request with this code is still owed
    // (Clock::time_point::min() when none is). A response carries only its
    // command's code, so another request of the same code must not go out
    // before then: its answer could not be told from the owed one.
    Clock::time_point OwedUntil(uint32_t code, Clock::time_point now);
    // The stream ended: nothing more is answered on it.
    void Clear() { entries_.clear(); }
    size_t Owed() const;

  private:
    struct Entry {
        uint32_t code;
        bool waited;
        Clock::time_point forget_at;
    };
    void Forget(Clock::time_point now);  // owed entries kept too long

    std::deque<Entry> entries_;
};

}  // namespace rako
