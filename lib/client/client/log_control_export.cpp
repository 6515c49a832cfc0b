// Switching the raw dump and the function trace of a connection's log.
#include "client/export_call.h"
#include "client/registry.h"

extern "C" RAKO_API int32_t RAKO_CALL RAKO_LogControl(int32_t h, unsigned char raw_dump, unsigned char function_trace) {
    return rako::export_call([&] {
        rako::GuardedConnection c = rako::guard_connection(h, rako::ThreadCheck::Worker);
        if (!c) return c.status;
        // A connection opened without a log keeps none: nothing to switch.
        c.client->Log().Control(raw_dump != 0, function_trace != 0);
        return int32_t(RAKO_STATUS_SUCCESS);
    });
}
