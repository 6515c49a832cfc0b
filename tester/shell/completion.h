// The results that pages wait for. Each posted request has its own ticket,
// and the command thread's answer (NOTIFY_FAILED, NOTIFY_SUCCEEDED,
// NOTIFY_EXPRESSION_VALUE, NOTIFY_BREAKPOINT_LIST) carries it, so a second
// request made while a first one waits (by mouse, keyboard or an assistive
// tool) waits for its own answer and leaves the first one's alone. GUI
// thread only.
#pragma once

#include <cstdint>
#include <map>

#include "notifications.h"

namespace rako::tester {

enum CompletionState : int32_t { kCompletionWaiting = 0, kCompletionFailed = 1, kCompletionDone = 2 };

struct Completion {
    int32_t state = kCompletionWaiting;
    ExpressionValueBlock value{};  // of NOTIFY_EXPRESSION_VALUE
};

class Completions {
  public:
    // Marks the request as awaited; answers to others are not kept.
    void Expect(RequestTicket ticket);
    void Finish(RequestTicket ticket, const Completion& result);
    // Handles events (notifications among them) until the awaited request
    // has been answered, and returns the answer. Only for requests that
    // report back; requests the command thread ignores never end it.
    Completion Wait(RequestTicket ticket);
    // The answer so far of an awaited request (waiting when there is none).
    int32_t StateOf(RequestTicket ticket) const;

  private:
    std::map<RequestTicket, Completion> awaited_;
};

}  // namespace rako::tester
