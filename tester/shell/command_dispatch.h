// What the command thread does with one request record: local requests run
// the tester's own actions, every other code its row of the dispatch table.
#pragma once

#include "notifications.h"
#include "request_record.h"

namespace rako::tester {

// Returns false for LOCAL_STOP, which ends the thread's loop. The results
// of the request carry its ticket.
bool ServeRequest(RequestRecord& record, RequestTicket ticket);

// Runs a library command from the dispatch table; codes without a row are
// ignored (no call, no notification).
void DispatchCommand(RequestRecord& record, RequestTicket ticket);

// The error line for a library that did not start (RAKO_Init with the pool).
void LogStartFailure(int32_t status, int32_t lowPort, int32_t highPort);

// The error line for a failed call on handle h, from the calling thread's
// error record; nothing when the library has none.
void LogErrorLine(int32_t handle);

}  // namespace rako::tester
