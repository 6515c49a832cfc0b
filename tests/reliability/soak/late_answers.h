// The late-answer phase of the soak: host threads read memory through a
// connection to the test IDE, which answers some reads only after the
// library's time-out. Every read must end with its own answer or a
// time-out, never with another read's answer.
#pragma once

#include <chrono>

#include "figures.h"

namespace rako::soak {

// Runs for the given time on a slot of its own (one must be free).
void run_late_answer_phase(std::chrono::seconds duration, Figures& f);

}  // namespace rako::soak
