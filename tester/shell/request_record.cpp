#include "request_record.h"

#include <algorithm>
#include <cstring>

namespace rako::tester {

uint32_t read_word(const RequestRecord& record, size_t offset) {
    const unsigned char* p = record.data + offset;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void write_word(RequestRecord& record, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) record.data[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

RequestRecord local_request(LocalKind kind, int32_t handle) {
    RequestRecord record;
    record.handle = handle;
    write_word(record, 0, kind);
    return record;
}

RequestRecord open_request(int32_t port, int32_t mode, std::string_view path) {
    RequestRecord record = local_request(LOCAL_OPEN);
    write_word(record, kOpenPortOffset, static_cast<uint32_t>(port));
    write_word(record, kOpenModeOffset, static_cast<uint32_t>(mode));
    const size_t n = std::min(path.size(), kRequestDataSize - kOpenPathOffset - 1);
    if (n) std::memcpy(record.data + kOpenPathOffset, path.data(), n);
    record.data[kOpenPathOffset + n] = 0;
    return record;
}

RequestRecord close_request(int32_t handle, bool terminate) {
    RequestRecord record = local_request(LOCAL_CLOSE, handle);
    record.data[kCloseTerminateOffset] = terminate ? 1 : 0;
    return record;
}

RequestRecord log_control_request(int32_t handle, bool raw_data, bool function_trace) {
    RequestRecord record = local_request(LOCAL_LOG_CONTROL, handle);
    record.data[kLogRawOffset] = raw_data ? 1 : 0;
    record.data[kLogTraceOffset] = function_trace ? 1 : 0;
    return record;
}

RequestRecord command_request(uint32_t code, int32_t handle, const void* data, size_t length) {
    RequestRecord record;
    record.command = code;
    record.handle = handle;
    const size_t n = std::min(length, kRequestDataSize);
    if (n) std::memcpy(record.data, data, n);
    record.length = static_cast<uint32_t>(n);
    return record;
}

}  // namespace rako::tester
