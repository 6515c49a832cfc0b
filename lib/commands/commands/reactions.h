// The handlers a command row picks for its awaited messages.
#pragma once

#include "commands/command.h"

namespace rako::commands {

// The command's own completion: an accepted status gives row.on_accept's
// result (SUCCESS without one); any other records the report's detail and
// gives COMMAND_ERROR.
std::optional<int32_t> finish(Run& run, const DRWIRE_MSG& m);
// A step that can only fail the command: status 0 goes on waiting.
std::optional<int32_t> fail_on_error(Run& run, const DRWIRE_MSG& m);
// A failed code verification explains the failure that follows.
std::optional<int32_t> note_failed_verification(Run& run, const DRWIRE_MSG& m);
// Progress to the callback and the progress queue.
std::optional<int32_t> forward_progress(Run& run, const DRWIRE_MSG& m) REQUIRES(run.client.lock());
// Taken off the completion queue and dropped.
std::optional<int32_t> ignore(Run& run, const DRWIRE_MSG& m);

// on_accept: leaving debug takes a further second to settle.
std::optional<int32_t> after_grace(Run& run, const DRWIRE_MSG& m);
// on_accept: the record behind the item prefix into the host's buffer.
std::optional<int32_t> copy_record(Run& run, const DRWIRE_MSG& m);

// Build output into the callback and the build output buffer; the queued
// form also puts lines that start with a progress keyword into the
// build-output queue.
std::optional<int32_t> collect_output(Run& run, const DRWIRE_MSG& m) REQUIRES(run.client.lock());
std::optional<int32_t> collect_and_queue_output(Run& run, const DRWIRE_MSG& m) REQUIRES(run.client.lock());
// The completion code through row.completion_codes.
std::optional<int32_t> complete_build(Run& run, const DRWIRE_MSG& m);

// One enumerated item stored by row.storage, and the end of the list.
std::optional<int32_t> store_item(Run& run, const DRWIRE_MSG& m);
std::optional<int32_t> end_enumeration(Run& run, const DRWIRE_MSG& m);

inline constexpr EnumStorage kSstrUnits{RAKO_SSTR_UNIT, true, true, true};
inline constexpr EnumStorage kAvtrUnits{RAKO_AVTR_UNIT, true, true, true};
inline constexpr EnumStorage kBreakpointSlots{RAKO_BKRSP_SLOT, false, true, true};
inline constexpr EnumStorage kStackSlots{RAKO_STACK_SLOT, false, false, false};

}  // namespace rako::commands
