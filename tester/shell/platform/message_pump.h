// The GUI thread's message pump. Messages sent from other threads arrive as
// events, so a GUI thread that waits through these functions keeps handling
// them and no wait can deadlock against a sender.
#pragma once

#include <functional>

namespace rako::tester {

// Handles every event that is waiting, then returns.
void RunMessagePump();

// Handles events, sleeping while none arrive, until done() holds. done is
// checked after every event, so what ends the wait must arrive as an event
// (a sent message does).
void PumpMessagesUntil(const std::function<bool()>& done);

}  // namespace rako::tester
