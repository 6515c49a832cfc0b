/*
 * Delivers a message to the receiver on its own thread and hands back the handler's result.
 */
#include "platform/registered_message.h"

#include <QMetaObject>
#include <QThread>
#include <cstdlib>

namespace rako::tester {

intptr_t RegisteredMessage::Send(MessageReceiver* receiver, int32_t kind, void* block) const {
    if (!receiver) {
        std::free(block);
        return 0;
    }
    QObject* object = receiver->ReceiverObject();
    intptr_t result = 0;
    auto handle = [&] { result = receiver->OnRegisteredMessage(kind, block); };
    // A blocking queued call to the current thread would wait for itself forever, hence the direct
    // call. Otherwise the sender blocks, which keeps the captured locals alive.
    if (object->thread() == QThread::currentThread()) {
        handle();
    } else {
        QMetaObject::invokeMethod(object, handle, Qt::BlockingQueuedConnection);
    }
    return result;
}

}  // namespace rako::tester
