// The GUI thread's message pump. Messages sent from other threads arrive as
// events, so a GUI thread that waits through these functions keeps handling
// them and no wait can deadlock against a sender.
#pragma once

#include <functional>

namespace rako::tester {

// Handles every event that is waiting, then returns.
void run_message_pump();

// Handles events, sleeping while none arrive, until done() holds. done is
// checked after every event, so what ends the wait must arrive as an event
// (a sent message does).
void pump_messages_until(const std::function<bool()>& done);

// Runs work on a thread of its own and handles events until it has returned.
// For a call from the GUI thread into code that may wait for a lock whose
// holder is itself waiting for this thread to handle a sent message: a plain
// call would hang both.
void run_while_pumping(const std::function<void()>& work);

}  // namespace rako::tester
