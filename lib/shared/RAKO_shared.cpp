// The shared library is rako_client and rako_commands linked whole; this unit
// only gives the target a source of its own.
#include "RAKO.h"
