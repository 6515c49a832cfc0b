// Whole DRWIRE messages as byte strings, built with the server piece's
// builders, so that they can be queued and paced.
#pragma once

#include <cstdint>
#include <string_view>

#include "sim/session/bytes.h"

namespace rako::sim {

using Message = Bytes;

// What fits behind the item prefix of one message.
inline constexpr size_t kPayloadRoom = 32768 - 8;
// A counted string (SSTR: length, characters, NUL) of the text, cut to
// take at most room bytes.
Bytes sstr_bytes(std::string_view text, size_t room = kPayloadRoom);

Message response_msg(uint32_t command, uint32_t status, const Bytes& payload = {});
// A response or report with a non-zero status and a detail text.
Message detail_msg(uint32_t code, uint32_t command, uint32_t status, std::string_view text);
// An ASYNC_MSG report: item prefix (kind, status) and payload.
Message report_msg(uint32_t kind, uint32_t status, const Bytes& payload = {});
// A progress or text report: status, text length at data offset 16, text from 20.
Message text_report_msg(uint32_t kind, uint32_t status, std::string_view text);
// A progress-bar report (kind PRJ_PBAR_*): a value (the percentage of
// PRJ_PBAR_SET) at data offset 8, the text length at 16, the text from 20.
Message progress_msg(uint32_t kind, uint32_t value, std::string_view text);
// A direct notification with its data section as given.
Message notification_msg(uint32_t code, const Bytes& data);
// A direct notification whose data starts with the item prefix (code, status).
Message item_msg(uint32_t code, uint32_t status, const Bytes& payload);
// PRJ_BUILD_OUTPUT / PRJ_BUILD_COMPLETE: a PRJDATA at data offset 0.
Message build_output_msg(std::string_view line);
Message build_complete_msg(uint32_t code);

}  // namespace rako::sim
