// What ends a step: thrown inside rako, caught where a step is run, and
// reported once with the library's error record when there is one.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "exit_codes.h"

namespace rako::cli {

// The calling thread's error record of a connection (RAKO_GetLastError).
struct ErrorRecord {
    uint32_t command = 0;
    uint32_t status = 0;
    std::string detail;  // lines, each ending in a line feed
    bool Empty() const { return command == 0 && status == 0 && detail.empty(); }
};

struct Failure : std::runtime_error {
    Failure(Exit code, const std::string& message) : std::runtime_error(message), exit(code) {}
    Exit exit;
    std::optional<int32_t> library_status;  // the export's result, when one failed
    std::optional<ErrorRecord> record;
};

// A command line or script line that cannot be run as written.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace rako::cli
