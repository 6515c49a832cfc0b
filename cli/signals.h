// Ctrl+C (and on POSIX systems SIGTERM, which CI runners send to cancel a
// job): the first one asks rako to stop cleanly, a second one ends it at once.
#pragma once

#include <functional>

namespace rako::cli {

class InterruptHandler {
public:
    // on_interrupt runs once, on a thread of its own, for the first signal.
    explicit InterruptHandler(std::function<void()> on_interrupt);
    ~InterruptHandler();
    InterruptHandler(const InterruptHandler&) = delete;
    InterruptHandler& operator=(const InterruptHandler&) = delete;
};

// While one lives, Ctrl+C is ignored, and so is it by programs started
// meanwhile (the IDE rako launches): Ctrl+C at a terminal reaches the whole
// process group, and the IDE must be ended by rako, after its build is
// cancelled, not by the key.
class ChildrenIgnoreInterrupts {
public:
    ChildrenIgnoreInterrupts();
    ~ChildrenIgnoreInterrupts();
    ChildrenIgnoreInterrupts(const ChildrenIgnoreInterrupts&) = delete;
    ChildrenIgnoreInterrupts& operator=(const ChildrenIgnoreInterrupts&) = delete;
};

}  // namespace rako::cli
