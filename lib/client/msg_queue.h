// Bounded FIFO of whole DRWIRE messages. Slots are reserved once and never
// allocated again; a full queue drops the newest message.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "RAKO.h"

namespace rako {

class CDr3MsgQueue {
public:
    // When a waiting reader is told of a new message: at once, or (for a
    // writer that puts a burst of messages) when the burst ends with
    // Publish() or the queue is half full, whichever comes first. A burst
    // then costs its reader one wake-up instead of one per message.
    enum class Wake { Now, Batched };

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
    int32_t Put(const DRWIRE_MSG& msg, int32_t timeout_ms = 0, Wake wake = Wake::Now);
    // Wakes a waiting reader for messages put with Wake::Batched.
    void Publish();
    // timeout_ms: 0 polls, -1 waits without limit.
    int32_t Get(int32_t timeout_ms, DRWIRE_MSG& dst);
    int32_t Flush();

    uint32_t capacity() const { return capacity_; }
    uint32_t count() const;

private:
    bool full() const { return count() >= capacity_; }
    bool empty() const { return count() == 0; }
    unsigned char* slot(uint64_t position) const;
    // Runs try_step under the side's lock; while it finds nothing to do,
    // sleeps on cv until ready() holds, for at most timeout_ms (0: never,
    // negative: no limit). False when the time ran out first.
    template <class TryStep, class Ready>
    bool WhenReady(std::mutex& side, std::condition_variable& cv, std::atomic<uint32_t>& waiting, int32_t timeout_ms,
                   TryStep try_step, Ready ready);
    // Sleeps until ready() holds or timeout_ms passes, counted in waiting
    // meanwhile; true when ready() holds.
    template <class Ready>
    bool Await(std::condition_variable& cv, std::atomic<uint32_t>& waiting, int32_t timeout_ms, Ready ready);
    // Wakes one thread of a side that has one waiting.
    void WakeOne(std::condition_variable& cv, std::atomic<uint32_t>& waiting);

    // Writers and readers each take their own lock, so the two sides never
    // wait for each other: a message is copied in and out while the other
    // side goes on. They meet only at the two positions, each written by
    // one side after its copy (release; read with acquire). Each side keeps the other's position as it
    // last saw it and looks again only when that says full (or empty), so
    // a stream moves few cache lines between the two threads.
    struct alignas(64) Side {
        std::mutex lock;
        uint64_t seen_other = 0;  // the other side's position, as last read
    };
    Side writer_;
    Side reader_;
    // 64 bits never wrap: at a slot of its own per position modulo the
    // capacity, a wrapping counter would map two live messages to one slot.
    static_assert(std::atomic<uint64_t>::is_always_lock_free);
    alignas(64) std::atomic<uint64_t> written_{0};  // messages ever put
    alignas(64) std::atomic<uint64_t> read_{0};     // messages ever taken or flushed
    // Sleeping is done under wait_lock_, which a side takes only when the
    // other side has a thread asleep, so a steady stream costs no wake-ups.
    // A sleeper counts itself (read-modify-write) before it looks at the
    // positions; a side reads the other's count with a read-modify-write
    // after storing its position, so one of the two always sees the other.
    // A batched put skips that read (it is a full barrier, which would wait
    // for the copy to reach memory) until the burst ends.
    alignas(64) std::mutex wait_lock_;
    std::condition_variable filled_;
    std::condition_variable emptied_;
    alignas(64) std::atomic<uint32_t> readers_waiting_{0};
    alignas(64) std::atomic<uint32_t> writers_waiting_{0};
    unsigned char* slots_ = nullptr;
    uint32_t capacity_;
};

}  // namespace rako
