/* Initialises the installed library and checks its version. */
#include <stdio.h>

#include "RAKO.h"

int main(void) {
    uint32_t lib = 0;
    uint32_t protocol = 0;
    if (RAKO_Init(0, 0) != RAKO_STATUS_SUCCESS) return 1;
    RAKO_Version(&lib, &protocol);
    if (RAKO_UnInit() != RAKO_STATUS_SUCCESS) return 2;
    if (lib != RAKO_LIB_VERSION || protocol != RAKO_PROTOCOL_VERSION) return 3;
    puts("consumer ok");
    return 0;
}
