/*
 * Keeps one completion state and the last expression value in plain globals without a lock, and
 * waits by running the message pump.
 */
#include "completion.h"

#include "platform/message_pump.h"

namespace rako::tester {

namespace {
int32_t g_completion = kCompletionWaiting;
ExpressionValueBlock g_lastExpression{};
}  // namespace

int32_t Completion() { return g_completion; }
void SetCompletion(int32_t state) { g_completion = state; }
void ResetCompletion() { g_completion = kCompletionWaiting; }

int32_t WaitForCompletion() {
    // A state left by an earlier request already meets this condition, so ResetCompletion belongs
    // before the new request.
    PumpMessagesUntil([] { return g_completion != kCompletionWaiting; });
    return g_completion;
}

const ExpressionValueBlock& LastExpressionValue() { return g_lastExpression; }
void SetLastExpressionValue(const ExpressionValueBlock& value) { g_lastExpression = value; }

}  // namespace rako::tester
