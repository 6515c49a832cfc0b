// Switching the raw dump and the function trace of a connection's log.
#include "client/export_call.h"
#include "client/registry.h"

extern "C" RAKO_API int32_t RAKO_CALL RAKO_LogControl(int32_t h, unsigned char rawDump, unsigned char functionTrace) {
    return rako::export_call([&] {
        rako::GuardedConnection c = rako::guard_connection(h, rako::ThreadCheck::Worker);
        if (!c) return c.status;
        // A connection opened without a log keeps none: nothing to switch.
        c.client->log().Control(rawDump != 0, functionTrace != 0);
        return int32_t(RAKO_STATUS_SUCCESS);
    });
}
