// Whether the test IDE has been sent a message with a given code.
#pragma once

#include <algorithm>

#include "test_ide.h"

namespace rako::test {

inline bool has_received(TestIde& ide, uint32_t code) {
    auto codes = ide.ReceivedCodes();
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace rako::test
