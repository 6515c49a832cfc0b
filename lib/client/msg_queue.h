// Bounded FIFO of whole DRWIRE messages. Slots are reserved once and never
// allocated again; a full queue drops the newest message.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "RAKO.h"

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
    // RAKO_STATUS_FAILED when the queue has no storage. A waiting writer is
    // woken once half the queue is free, or at its deadline takes any room.
    int32_t Put(const DRWIRE_MSG& msg, int32_t timeout_ms = 0);
    // timeout_ms: 0 polls, -1 waits without limit.
    int32_t Get(int32_t timeout_ms, DRWIRE_MSG& dst);
    int32_t Flush();

    uint32_t capacity() const { return capacity_; }
    uint32_t count();

private:
    // One lock guards the ring; a side is notified only while a thread of
    // it waits, so a steady stream costs no wake-ups.
    std::mutex lock_;
    std::condition_variable filled_;
    std::condition_variable emptied_;
    uint32_t readers_waiting_ = 0;
    uint32_t writers_waiting_ = 0;
    unsigned char* slots_ = nullptr;
    uint32_t capacity_;
    uint32_t read_ = 0;
    uint32_t write_ = 0;
    uint32_t count_ = 0;
};

}  // namespace rako
