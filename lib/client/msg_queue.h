// Bounded FIFO of whole DRWIRE messages. Slots are reserved once and never
// allocated again; a full queue drops the newest message.
#pragma once

#include <cstdint>
#include <mutex>

#include "RAKO.h"
#include "client/gate.h"

namespace rako {

class CDr3MsgQueue {
public:
    explicit CDr3MsgQueue(uint32_t capacity);
    virtual ~CDr3MsgQueue();
    CDr3MsgQueue(const CDr3MsgQueue&) = delete;
    CDr3MsgQueue& operator=(const CDr3MsgQueue&) = delete;

    // False when the slot storage could not be reserved.
    bool ok() const { return slots_ != nullptr; }

    // Waits at most timeout_ms for room (0: never waits). RAKO_STATUS_SUCCESS,
    // RAKO_STATUS_TIMEOUT when still full (the message is dropped),
    // RAKO_STATUS_FAILED when the queue has no storage.
    int32_t Put(const DRWIRE_MSG& msg, int32_t timeout_ms = 0);
    // timeout_ms: 0 polls, -1 waits without limit.
    int32_t Get(int32_t timeout_ms, DRWIRE_MSG& dst);
    int32_t Flush();

    uint32_t capacity() const { return capacity_; }
    uint32_t count();

private:
    std::mutex lock_;
    Gate available_{false};
    Gate space_{true};
    unsigned char* slots_ = nullptr;
    uint32_t capacity_;
    uint32_t read_ = 0;
    uint32_t write_ = 0;
    uint32_t count_ = 0;
};

}  // namespace rako
