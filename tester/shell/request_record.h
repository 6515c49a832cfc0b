// The request record that windows hand to the command thread, and the local
// requests (command code NULL_CMD) that ask the command thread for work of
// the tester's own rather than one library command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "RAKO.h"

namespace rako::tester {

inline constexpr size_t kRequestDataSize = 32768;

struct RequestRecord {
    uint32_t command = NULL_CMD;  // DRWIRE command code, or NULL_CMD for a local request
    int32_t handle = -1;          // normally the current connection handle
    uint32_t length = 0;          // meaningful data bytes, passed where a call takes a length
    unsigned char data[kRequestDataSize] = {};
};
static_assert(sizeof(RequestRecord) == 32780, "records are copied whole, at a fixed size");

// Kinds of local requests (data offset 0).
enum LocalKind : uint32_t {
    LOCAL_STOP = 0,
    LOCAL_VERSION = 1,
    LOCAL_OPEN = 2,   // offset 4 port, 8 mode, 12 NUL-terminated command path
    LOCAL_CLOSE = 3,  // offset 4: 8-bit terminate request
    LOCAL_BUILD_OUTPUT = 4,
    LOCAL_LOG_CONTROL = 5,  // offset 4 raw data, 5 function trace, 6 reserved (8-bit each)
    LOCAL_LAST_ERROR = 8,
};

// Offsets of the local requests' fields.
inline constexpr size_t kOpenPortOffset = 4;
inline constexpr size_t kOpenModeOffset = 8;
inline constexpr size_t kOpenPathOffset = 12;
inline constexpr size_t kCloseTerminateOffset = 4;
inline constexpr size_t kLogRawOffset = 4;
inline constexpr size_t kLogTraceOffset = 5;

// Little-endian 32-bit words of a record's data.
uint32_t read_word(const RequestRecord& record, size_t offset);
void write_word(RequestRecord& record, size_t offset, uint32_t value);

// A local request of a kind without further data.
RequestRecord local_request(LocalKind kind, int32_t handle = -1);
// The path is cut to what fits the data section, NUL included.
RequestRecord open_request(int32_t port, int32_t mode, std::string_view path);
RequestRecord close_request(int32_t handle, bool terminate);
RequestRecord log_control_request(int32_t handle, bool raw_data, bool function_trace);
// A library command with its request record; data longer than the data
// section is cut to it.
RequestRecord command_request(uint32_t code, int32_t handle, const void* data = nullptr, size_t length = 0);

}  // namespace rako::tester
