// Ctrl+C and SIGTERM (which CI runners send to cancel a job): the first one
// asks rako to stop cleanly, a second one ends it at once, and the IDE it
// launched with it. A write to a closed standard output fails instead of
// killing rako, so that it too ends the session cleanly.
#pragma once

#include <functional>

#include "exit_codes.h"

namespace rako::cli {

class InterruptHandler {
  public:
    // on_interrupt runs once, on a thread of its own, for the first signal,
    // with the exit status it stands for.
    explicit InterruptHandler(std::function<void(Exit)> on_interrupt);
    ~InterruptHandler();
    InterruptHandler(const InterruptHandler&) = delete;
    InterruptHandler& operator=(const InterruptHandler&) = delete;
};

#ifdef _WIN32
// While one lives, Ctrl+C is ignored, and so is it by programs started
// meanwhile (the IDE rako launches), which share rako's console: the IDE
// must be ended by rako, after its build is cancelled, not by the key.
// (Elsewhere the library starts the IDE in a process group of its own,
// which the terminal's Ctrl+C does not reach.)
class ChildrenIgnoreInterrupts {
  public:
    ChildrenIgnoreInterrupts();
    ~ChildrenIgnoreInterrupts();
    ChildrenIgnoreInterrupts(const ChildrenIgnoreInterrupts&) = delete;
    ChildrenIgnoreInterrupts& operator=(const ChildrenIgnoreInterrupts&) = delete;
};
#endif

}  // namespace rako::cli
