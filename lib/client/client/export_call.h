// Runs the body of an export so that no exception ever reaches the host:
// anything thrown (an allocation failing, a thread that cannot start)
// becomes RAKO_STATUS_FAILED.
#pragma once

#include <cstdint>

#include "RAKO.h"

namespace rako {

template <class Body>
int32_t export_call(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return RAKO_STATUS_FAILED;
    }
}

}  // namespace rako
