// Part of every Windows test program. A POSIX process may use sockets from
// its first instruction, a Windows process only after WSAStartup; starting
// the sockets layer before main lets the tests rely on the POSIX behaviour.
// RAKO_Init's own start-up is tested through RAKO.dll, which this does not
// reach.
#include "platform/platform.h"

namespace {
const bool kSocketsStarted = rako::platform::sockets_start();
}  // namespace
