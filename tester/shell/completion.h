// The completion flag: how a page that needs a command's result learns that
// the command has ended. It is read and written on the GUI thread only.
//
//   ResetCompletion();
//   if (PostRequest(record)) { WaitForCompletion(); if (Completion() == kCompletionDone) ... }
#pragma once

#include <cstdint>

#include "notifications.h"

namespace rako::tester {

enum CompletionState : int32_t { kCompletionWaiting = 0, kCompletionFailed = 1, kCompletionDone = 2 };

int32_t Completion();
void SetCompletion(int32_t state);
void ResetCompletion();
// Handles events (notifications among them) until the flag is no longer
// waiting, and returns it. Only for requests that report back
// (NOTIFY_FAILED, NOTIFY_SUCCEEDED, NOTIFY_EXPRESSION_VALUE,
// NOTIFY_BREAKPOINT_LIST); requests the command thread ignores never end it.
int32_t WaitForCompletion();

// The TVAL of the last NOTIFY_EXPRESSION_VALUE.
const ExpressionValueBlock& LastExpressionValue();
void SetLastExpressionValue(const ExpressionValueBlock& value);

}  // namespace rako::tester
