// Widths the error line pads the library's names of message codes and remote
// statuses (RAKO_MessageName, RAKO_RemoteStatusName) to, as the traffic log
// does, and the names of the library's own statuses.
#pragma once

#include <cstdint>

namespace rako::tester {

inline constexpr int kMessageNameWidth = 21;
inline constexpr int kRemoteStatusWidth = 26;

// The RAKO_STATUS_ name of a library status ("RAKO_STATUS_???" for others).
const char* library_status_name(int32_t status);

}  // namespace rako::tester
