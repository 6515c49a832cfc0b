// Bounded FIFO of whole DRWIRE messages. Slots are reserved once and never
// allocated again; a full queue drops the newest message.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>

#include "RAKO.h"
#include "platform/mutex.h"

namespace rako {

// Messages handed to or taken from a queue in one go, by a thread that
// handles a stream: the queue's shared state is visited once per batch, not
// once per message.
class MessageBatch {
  public:
    MessageBatch();
    // Adds a copy of a framed message; false when it does not fit after
    // those held already.
    [[nodiscard]] bool Add(const DRWIRE_MSG& msg);
    // Copies the next message held to dst; false when none is left.
    [[nodiscard]] bool Next(DRWIRE_MSG& dst);
    // Messages added or taken since the last Clear.
    uint32_t Count() const { return count_; }
    void Clear() { used_ = next_ = count_ = 0; }

  private:
    friend class CDr3MsgQueue;
    // Room for two messages of the largest size, so a batch always has
    // room for one.
    static constexpr size_t kBytes = 2 * size_t(DRWIRE_MAX_MSG);
    [[nodiscard]] bool Append(const unsigned char* msg, uint32_t size);
    // Where the next message lies and its size; false when none is left.
    bool Peek(const unsigned char*& at, uint32_t& size) const;
    void Skip(uint32_t size) { next_ += size; }
    std::unique_ptr<unsigned char[]> bytes_;
    size_t used_ = 0;
    size_t next_ = 0;
    uint32_t count_ = 0;
};

class CDr3MsgQueue {
  public:
    // When a waiting reader is told of a new message: at once, or (for a
    // writer that puts a burst of messages) when the burst ends with
    // Publish() or the queue is half full, whichever comes first. A burst
    // then costs its reader one wake-up instead of one per message.
    enum class Wake { Now, Batched };
    // Who may put. One: the caller sees to it that puts never overlap (a
    // single thread, or threads taking turns under a lock of their own), and
    // a put then takes no lock: the lock's barrier would wait, at every
    // message, for the slot's cache lines to come over from the reading core.
    enum class Writers { One, Many };

    explicit CDr3MsgQueue(uint32_t capacity, Writers writers = Writers::Many);
    virtual ~CDr3MsgQueue();
    CDr3MsgQueue(const CDr3MsgQueue&) = delete;
    CDr3MsgQueue& operator=(const CDr3MsgQueue&) = delete;

    // False when the slot storage could not be reserved.
    bool Ok() const { return slots_ != nullptr; }

    // Waits at most timeout_ms for room (0: never waits). RAKO_STATUS_SUCCESS,
    // RAKO_STATUS_TIMEOUT when still full (the message is dropped),
    // RAKO_STATUS_FAILED when the queue has no storage. A waiting writer is
    // woken once half the queue is free, or at its deadline takes any room.
    int32_t Put(const DRWIRE_MSG& msg, int32_t timeout_ms = 0, Wake wake = Wake::Now);
    // Puts every message of batch that there is room for, without waiting,
    // and empties it: RAKO_STATUS_TIMEOUT when some were dropped.
    int32_t PutBatch(MessageBatch& batch, Wake wake = Wake::Now);
    // Wakes a waiting reader for messages put with Wake::Batched.
    void Publish();
    // timeout_ms: 0 polls, -1 waits without limit.
    [[nodiscard]] int32_t Get(int32_t timeout_ms, DRWIRE_MSG& dst);
    // As Get, but replaces what batch holds with every message there is
    // (as many as fit, at least one).
    [[nodiscard]] int32_t GetBatch(int32_t timeout_ms, MessageBatch& batch);
    int32_t Flush() EXCLUDES(reader_.lock);
    // Ends every wait on the queue, now and later: takers get
    // RAKO_STATUS_FAILED, and so does a put (its message is dropped).
    void Close() EXCLUDES(wait_lock_);

    uint32_t Capacity() const { return capacity_; }
    uint32_t Count() const;

  private:
    friend struct MsgQueueProbe;  // tests: which threads sleep on the queue

    bool Full() const { return Count() >= capacity_; }
    bool Empty() const { return Count() == 0; }
    // Copies a message into the slot of a position; where the message of
    // a position lies, and its size.
    void Store(uint64_t position, const unsigned char* msg, uint32_t size);
    uint32_t Locate(uint64_t position, const unsigned char*& at) const;
    // Lets source(position) store messages from the first free position on,
    // until it has none left or the queue is full, and wakes whom that
    // concerns; false when no room came within timeout_ms.
    template <class Source>
    [[nodiscard]] bool Give(int32_t timeout_ms, Wake wake, Source source);
    // Hands messages from the oldest on to sink(at, size) until it declines
    // one; it must take the first.
    template <class Sink>
    [[nodiscard]] int32_t Take(int32_t timeout_ms, Sink sink);
    // Runs try_step under the side's lock (none: without one); while it
    // finds nothing to do, sleeps on cv until ready() holds, for at most
    // timeout_ms (0: never, negative: no limit). False when the time ran
    // out first.
    template <class TryStep, class Ready>
    [[nodiscard]] bool WhenReady(Mutex* side, std::condition_variable& cv, uint64_t sleeper, int32_t timeout_ms,
                                 TryStep try_step, Ready ready);
    // Sleeps until ready() holds or timeout_ms passes, counted in sleepers_
    // meanwhile; true when ready() holds.
    template <class Ready>
    [[nodiscard]] bool Await(std::condition_variable& cv, uint64_t sleeper, int32_t timeout_ms, Ready ready)
        EXCLUDES(wait_lock_);
    // Which sides have a thread asleep, as seen after the caller's stores;
    // own is the caller's side's position (written_ or read_).
    struct Sleepers {
        bool readers;
        bool writers;
    };
    Sleepers LookForSleepers(std::atomic<uint64_t>& own);
    // Wakes one sleeper of cv.
    void WakeOne(std::condition_variable& cv) EXCLUDES(wait_lock_);

    // Writers and readers each take their own lock (a single writer none),
    // so the two sides never wait for each other: a message is copied in
    // and out while the other side goes on. They meet only at the two
    // positions, each written by one side after its copy (release; read
    // with acquire). Each side keeps the other's position as it last saw
    // it and looks again only when that says full (or empty), so a stream
    // moves few cache lines between the two threads.
    struct alignas(64) Side {
        Mutex lock;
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
    // positions; a side looks at the counts after storing its position and
    // a read-modify-write of it, all sequentially consistent, so one of the
    // two always sees the other. A batched put skips that look (the
    // read-modify-write waits for the copy to reach memory) until the burst
    // ends.
    alignas(64) Mutex wait_lock_;
    std::condition_variable filled_;
    std::condition_variable emptied_;
    // Readers asleep in the low half, writers in the high half: one look
    // sees both.
    static constexpr uint64_t kReaderSleeps = 1;
    static constexpr uint64_t kWriterSleeps = uint64_t(1) << 32;
    alignas(64) std::atomic<uint64_t> sleepers_{0};
    unsigned char* slots_ = nullptr;
    uint32_t capacity_;
    std::atomic<bool> closed_{false};
    Mutex* writer_lock_;  // nullptr for Writers::One
};

}  // namespace rako
