/*
 * Runs waiting Qt events on the calling thread, either once or repeatedly until a condition holds,
 * sleeping between events.
 */
#include "platform/message_pump.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace rako::tester {

void RunMessagePump() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void PumpMessagesUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace rako::tester
