// The shared library is rako_core linked whole; this unit only gives the
// target a source of its own.
#include "RAKO.h"
