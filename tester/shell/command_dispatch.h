// What the command thread does with one request record: local requests run
// the tester's own actions, every other code its row of the dispatch table.
#pragma once

#include "request_record.h"

namespace rako::tester {

// Returns false for LOCAL_STOP, which ends the thread's loop.
bool ServeRequest(RequestRecord& record);

// Runs a library command from the dispatch table; codes without a row are
// ignored (no call, no notification).
void DispatchCommand(RequestRecord& record);

// The error line for a failed call on handle h, from the calling thread's
// error record; nothing when the library has none.
void LogErrorLine(int32_t handle);

}  // namespace rako::tester
