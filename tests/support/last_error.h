// What RAKO_GetLastError reports for the calling thread, as tests compare it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "RAKO.h"

namespace rako::test {

struct LastError {
    uint32_t command = 0, status = 0;
    std::string text;
    // Compares all three fields, so a test can check a whole record in one EXPECT_EQ.
    bool operator==(const LastError&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const LastError& e) {
    // Switches back to decimal after the command, or the status and later output on this stream
    // would print in hex.
    return os << "{command 0x" << std::hex << e.command << std::dec << ", status " << e.status << ", \"" << e.text
              << "\"}";
}

inline LastError read_last_error(int32_t handle) {
    LastError e;
    char text[RAKO_ERROR_TEXT_MAX];
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_EQ(RAKO_GetLastError(handle, &e.command, &e.status, text, sizeof text), RAKO_STATUS_SUCCESS);
    e.text = text;
    return e;
}

}  // namespace rako::test
