#include "dialog_layer/message_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <memory>

namespace rako::tester {

void run_message_pump() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void pump_messages_until(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void run_while_pumping(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> worker(QThread::create([&work, &done] {
        work();
        done = true;
        // Wakes the pump below, which waits for events.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] {}, Qt::QueuedConnection);
    }));
    worker->start();
    pump_messages_until([&done] { return done.load(); });
    worker->wait();
}

}  // namespace rako::tester
