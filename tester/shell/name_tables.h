// Widths the error line pads the library's names of message codes and remote
// statuses (RAKO_MessageName, RAKO_RemoteStatusName) to, as the traffic log
// does.
#pragma once

namespace rako::tester {

inline constexpr int kMessageNameWidth = 21;
inline constexpr int kRemoteStatusWidth = 26;

}  // namespace rako::tester
