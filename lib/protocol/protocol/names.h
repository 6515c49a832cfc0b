// Display names of message codes, status codes and record enumerations, as
// the traffic log and error lines print them. Every function accepts any
// value and returns a static NUL-terminated text; values without a name get
// the table's "???" form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rako::names {

// Widths of the padded names, which keep the log's columns fixed.
inline constexpr size_t kMessageNameWidth = 21;
inline constexpr size_t kLibraryStatusWidth = 28;
inline constexpr size_t kRemoteStatusWidth = 26;

// Message code name padded to kMessageNameWidth ("UNKNOWN_COMMAND ???  " for
// unassigned codes), and the same without the trailing spaces.
const char* message_name_padded(uint32_t code);
const char* message_name(uint32_t code);
// "CDr3Client::" followed by the unpadded message code name.
const char* trace_name(uint32_t code);

// RAKO_STATUS_* names; other values give "RAKO_STATUS_???".
const char* library_status_name_padded(int32_t status);
const char* library_status_name(int32_t status);
// The status's English text from RAKO_STATUS_MAP; "unknown status" for others.
const char* library_status_text(int32_t status);

// "OK" for 0, DR_STATUS_* names for 1 to 39, "DR_STATUS_???" above.
const char* remote_status_name_padded(uint32_t status);
const char* remote_status_name(uint32_t status);

const char* breakpoint_type_name(uint32_t type);  // BKPARM / BKRSP eType
const char* change_name(uint32_t change);         // BKCHG eChange
const char* option_name(uint32_t option);         // TRNOPT eOption
const char* value_type_name(uint32_t type);       // TVAL vType, AVTR vtrType
const char* stop_reason_name(uint32_t reason);    // BPREASON eReason, by lowest set bit

}  // namespace rako::names
