// Names of message codes and remote status codes, as the error line prints
// them, taken from the library's public header so that both name a code
// alike.
#pragma once

#include <cstdint>

namespace rako::tester {

// Widths the error line pads the names to, as the traffic log does.
inline constexpr int kMessageNameWidth = 21;
inline constexpr int kRemoteStatusWidth = 26;

// The code's name ("UNKNOWN_COMMAND ???" for a code the header does not list).
const char* MessageName(uint32_t code);
// "OK" for 0, the DR_STATUS_ name for 1 to 39, "DR_STATUS_???" above.
const char* RemoteStatusName(uint32_t status);
// The RAKO_STATUS_ name of a library status ("RAKO_STATUS_???" for others).
const char* LibraryStatusName(int32_t status);

}  // namespace rako::tester
