// A registered window message sent synchronously between threads: the
// sender waits until the receiver's handler, on the receiver's own thread,
// has returned. Sent from the receiver's thread it is a direct call.
//
// The receiver's thread must keep dispatching events whenever another
// thread may send (see message_pump.h); a handler must never wait for a
// thread that could be sending.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

namespace rako::tester {

class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    // The object whose thread runs the handler.
    virtual QObject* ReceiverObject() = 0;
    // Owns block (allocated with std::malloc, may be null) and frees it,
    // whatever the kind.
    virtual intptr_t OnRegisteredMessage(int32_t kind, void* block) = 0;
};

class RegisteredMessage {
public:
    explicit RegisteredMessage(const char* name) : name_(QString::fromLatin1(name)) {}
    const QString& name() const { return name_; }

    // Sends (kind, block) to the receiver and returns its result; with no
    // receiver the block is freed and 0 returned.
    intptr_t Send(MessageReceiver* receiver, int32_t kind, void* block) const;

private:
    QString name_;
};

}  // namespace rako::tester
