/* Host calls written in C, as a Windows host program makes them: through
 * RAKO.h and the import library of RAKO.dll only. */
#ifndef RAKO_DLL_HOST_H
#define RAKO_DLL_HOST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* RAKO_Version's two numbers and RAKO_Init's verdicts on a bad and a good
 * port range (the good one is undone again). */
void host_frame_calls(uint32_t* lib, uint32_t* protocol, int32_t* bad_range, int32_t* good_range);
/* RAKO_StatusText through the import library. */
const char* host_status_text(int32_t status);
/* With the library initialised: opens a connection to port with a log
 * callback, asks for the DRWIRE version and closes. Returns the status of the
 * version command (or of the open, if that failed); *entries counts the log
 * entries the callback got. */
int32_t host_round_trip(int32_t port, uint32_t* major, uint32_t* minor, long* entries);

#ifdef __cplusplus
}
#endif

#endif
