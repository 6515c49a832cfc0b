/* The smallest host: initialise the library, print its version, shut down. */
#include <inttypes.h>
#include <stdio.h>

#include "RAKO.h"

int main(void) {
    uint32_t lib = 0;
    uint32_t protocol = 0;
    int32_t status = RAKO_Init(0, 0);
    if (status != RAKO_STATUS_SUCCESS) {
        fprintf(stderr, "RAKO_Init failed: %s (status %" PRId32 ")\n", RAKO_StatusText(status), status);
        return 1;
    }
    /* Both versions hold major times 100 plus minor: 305 prints as 3.05, the %02 keeping the zero. */
    RAKO_Version(&lib, &protocol);
    printf("RAKO library %" PRIu32 ".%02" PRIu32 ", DRWIRE protocol %" PRIu32 ".%02" PRIu32 "\n", lib / 100, lib % 100,
           protocol / 100, protocol % 100);
    /* A failed shutdown also makes the exit status 1, even though the version was printed. */
    return RAKO_UnInit() == RAKO_STATUS_SUCCESS ? 0 : 1;
}
