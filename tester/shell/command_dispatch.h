// What the command thread does with one request record: local requests run
// the tester's own actions, every other code its row of the dispatch table.
#pragma once

#include "notifications.h"
#include "request_record.h"

namespace rako::tester {

// Returns false for LOCAL_STOP, which ends the thread's loop. The results
// of the request carry its ticket.
bool serve_request(RequestRecord& record, RequestTicket ticket);

// Runs a library command from the dispatch table; codes without a row are
// ignored (no call, no notification).
void dispatch_command(RequestRecord& record, RequestTicket ticket);

// The error line for a library that did not start (RAKO_Init with the pool).
void log_start_failure(int32_t status, int32_t low_port, int32_t high_port);

// The error line for a failed call on handle h, from the calling thread's
// error record; nothing when the library has none.
void log_error_line(int32_t handle);

}  // namespace rako::tester
