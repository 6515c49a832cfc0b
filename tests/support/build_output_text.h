// A connection's build output as a host reads it: size first, then the text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "RAKO.h"

namespace rako::test {

// The connection's build output as RAKO_GetBuildOutput gives it, without
// the terminating zero; empty when the size cannot be had.
inline std::string build_output_text(int32_t h) {
    uint32_t size = 0;
    EXPECT_EQ(RAKO_GetBuildOutputSize(h, &size), RAKO_STATUS_SUCCESS);
    std::string text(size, '?');
    EXPECT_EQ(RAKO_GetBuildOutput(h, text.data(), size), RAKO_STATUS_SUCCESS);
    text.resize(size ? size - 1 : 0);
    return text;
}

}  // namespace rako::test
