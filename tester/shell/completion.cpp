/*
 * Keeps one entry per awaited ticket, which Finish fills while Wait pumps messages and then
 * removes.
 */
#include "completion.h"

#include "dialog_layer/message_pump.h"

namespace rako::tester {

// emplace leaves an existing entry alone, so an answer that came before Wait is not reset.
void Completions::Expect(RequestTicket ticket) { awaited_.emplace(ticket, Completion{}); }

void Completions::Finish(RequestTicket ticket, const Completion& result) {
    const auto found = awaited_.find(ticket);
    // Answers without an entry are dropped, so the map does not grow with them.
    if (found != awaited_.end()) found->second = result;
}

Completion Completions::Wait(RequestTicket ticket) {
    Expect(ticket);
    pump_messages_until([&] { return awaited_[ticket].state != kCompletionWaiting; });
    const Completion result = awaited_[ticket];
    awaited_.erase(ticket);
    return result;
}

int32_t Completions::StateOf(RequestTicket ticket) const {
    const auto found = awaited_.find(ticket);
    return found == awaited_.end() ? kCompletionWaiting : found->second.state;
}

}  // namespace rako::tester
