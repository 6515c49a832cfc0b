// The texts the build-output and progress queue readers hand the host,
// taken from a queued message and bounded by its data section.
#pragma once

#include <cstdint>

#include "RAKO.h"

namespace rako {

// A build line: text holds at least RAKO_TEXT_BUFFER_MIN bytes.
int32_t read_build_line(const DRWIRE_MSG& m, char* text);
// A progress report: its kind (unchanged, and FAILED, for a command word
// that is no progress kind) and its text; text holds at least
// RAKO_TEXT_BUFFER_MIN bytes. A report too short for a text gives an empty one.
int32_t read_progress(const DRWIRE_MSG& m, int32_t* kind, char* text);

}  // namespace rako
