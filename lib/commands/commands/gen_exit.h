// The GEN_EXIT exchange that asks the IDE to go.
#pragma once

#include <cstdint>

#include "client/client.h"

namespace rako::commands {

// The connection's ExitRequest: out of debug mode first (quietly, under the
// caller's connection lock), then GEN_EXIT.
int32_t gen_exit(CDr3Client& client);

}  // namespace rako::commands
