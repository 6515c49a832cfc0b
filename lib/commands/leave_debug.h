// Leaving debug mode before a command that needs the IDE out of it.
#pragma once

#include "client/client.h"

namespace rako::commands {

// DBG_EXIT in quiet mode, under the caller's connection lock; its result is
// of no interest to anyone.
void leave_debug(CDr3Client& client);

}  // namespace rako::commands
