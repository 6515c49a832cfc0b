/* Compiled as C: the public header and the DLL's exports as a C host sees
 * them. */
#include <windows.h>

#include "RAKO.h"
#include "dll_host.h"

static volatile LONG log_entries;

/* May run on the connection's worker thread. */
static void RAKO_CALL count_entry(const char* text, int32_t length) {
    if (text && length > 0) InterlockedIncrement(&log_entries);
}

void host_frame_calls(uint32_t* lib, uint32_t* protocol, int32_t* bad_range, int32_t* good_range) {
    RAKO_Version(lib, protocol);
    *bad_range = RAKO_Init(5101, 5111);
    *good_range = RAKO_Init(5101, 5110);
    RAKO_UnInit();
}

const char* host_status_text(int32_t status) { return RAKO_StatusText(status); }

int32_t host_round_trip(int32_t port, uint32_t* major, uint32_t* minor, long* entries) {
    int32_t handle = -1;
    int32_t used = port;
    int32_t r;
    InterlockedExchange(&log_entries, 0);
    r = RAKO_OpenConnection("host", &handle, &used, NULL, RAKO_MODE_NORMAL, NULL, 0, NULL, 0, count_entry);
    if (r != RAKO_STATUS_SUCCESS) return r;
    r = RAKO_GEN_DRWIRE_VERSION(handle, major, minor);
    RAKO_CloseConnection(handle, 0);
    *entries = InterlockedCompareExchange(&log_entries, 0, 0);
    return r;
}
