#include "dialog_layer/message_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <atomic>
#include <memory>

namespace rako::tester {

void RunMessagePump() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void PumpMessagesUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void RunWhilePumping(const std::function<void()>& work) {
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
    PumpMessagesUntil([&done] { return done.load(); });
    worker->wait();
}

}  // namespace rako::tester
