#include "tester_context.h"

namespace rako::tester {

TesterContext::TesterContext(NotificationSink& sink) : hand_over_(sink) {}

TesterContext::~TesterContext() { commands_.Stop(); }

Completion TesterContext::PostAndWait(const RequestRecord& record) {
    const std::optional<RequestTicket> ticket = commands_.Post(record);
    if (!ticket) return {kCompletionFailed, {}};
    return results_.Wait(*ticket);
}

}  // namespace rako::tester
