// The shipped library's scale: every internal time-out as written.
#include "client/timeouts.h"

namespace rako {

int32_t scaled_ms(int32_t ms) { return ms; }

}  // namespace rako
