#include "client/msg_queue.h"

#include <chrono>
#include <cstring>

#include "platform/deadline.h"
#include "platform/platform.h"
#include "protocol/wire.h"

namespace rako {

namespace {

// A message of up to kSmallSlotSize bytes is kept in a dense array of small
// slots, so a stream of short messages walks consecutive cache lines instead
// of a page of its own per slot. A longer one keeps its header there (which
// gives its size) and the whole message in its large slot.
constexpr size_t kSmallSlotSize = 256;
constexpr size_t kLargeSlotSize = DRWIRE_MAX_MSG;
static_assert(kSmallSlotSize % 64 == 0 && kSmallSlotSize >= DRWIRE_HEADER_SIZE);

size_t storage_size(uint32_t capacity) { return size_t(capacity) * (kSmallSlotSize + kLargeSlotSize); }

// The size of a stored message, as it was copied: its header can say more
// (a host callback may have written to the message before it was queued).
uint32_t stored_size(const unsigned char* msg) { return wire::total_size(*reinterpret_cast<const DRWIRE_MSG*>(msg)); }

using Clock = platform::SteadyClock;
using platform::ms_until;

}  // namespace

MessageBatch::MessageBatch() : bytes_(std::make_unique_for_overwrite<unsigned char[]>(kBytes)) {}

bool MessageBatch::Append(const unsigned char* msg, uint32_t size) {
    if (kBytes - used_ < size) return false;
    std::memcpy(bytes_.get() + used_, msg, size);
    used_ += size;
    ++count_;
    return true;
}

bool MessageBatch::Add(const DRWIRE_MSG& msg) {
    return Append(reinterpret_cast<const unsigned char*>(&msg), wire::total_size(msg));
}

bool MessageBatch::Peek(const unsigned char*& at, uint32_t& size) const {
    if (next_ == used_) return false;
    at = bytes_.get() + next_;
    size = stored_size(at);
    return true;
}

bool MessageBatch::Next(DRWIRE_MSG& dst) {
    const unsigned char* at;
    uint32_t size;
    if (!Peek(at, size)) return false;
    std::memcpy(&dst, at, size);
    Skip(size);
    return true;
}

CDr3MsgQueue::CDr3MsgQueue(uint32_t capacity, Writers writers)
    : capacity_(capacity), writer_lock_(writers == Writers::Many ? &writer_.lock : nullptr) {
    // Reserved, not touched: pages become resident only as slots are used.
    slots_ = static_cast<unsigned char*>(platform::reserve_pages(storage_size(capacity)));
}

CDr3MsgQueue::~CDr3MsgQueue() {
    if (slots_) platform::release_pages(slots_, storage_size(capacity_));
}

uint32_t CDr3MsgQueue::Count() const {
    // read_ first: written_ can only have grown since, so the difference
    // never underflows. Sequentially consistent, as a sleeper's look at the
    // positions must be (see LookForSleepers); on x86 as cheap as acquire.
    uint64_t r = read_.load(std::memory_order_seq_cst);
    return uint32_t(written_.load(std::memory_order_seq_cst) - r);
}

void CDr3MsgQueue::Store(uint64_t position, const unsigned char* msg, uint32_t size) {
    size_t index = size_t(position % capacity_);
    unsigned char* small = slots_ + index * kSmallSlotSize;
    if (size <= kSmallSlotSize) {
        std::memcpy(small, msg, size);
        return;
    }
    std::memcpy(small, msg, DRWIRE_HEADER_SIZE);
    std::memcpy(slots_ + size_t(capacity_) * kSmallSlotSize + index * kLargeSlotSize, msg, size);
}

uint32_t CDr3MsgQueue::Locate(uint64_t position, const unsigned char*& at) const {
    size_t index = size_t(position % capacity_);
    at = slots_ + index * kSmallSlotSize;
    uint32_t size = stored_size(at);
    if (size > kSmallSlotSize) at = slots_ + size_t(capacity_) * kSmallSlotSize + index * kLargeSlotSize;
    return size;
}

template <class TryStep, class Ready>
bool CDr3MsgQueue::WhenReady(Mutex* side, std::condition_variable& cv, uint64_t sleeper, int32_t timeout_ms,
                             TryStep try_step, Ready ready) {
    // The side's lock is never held while sleeping: a thread of the same
    // side that does not wait must not be held up by one that does.
    Clock::time_point deadline{};
    for (bool first = true;; first = false) {
        if (closed_.load(std::memory_order_acquire)) return false;
        {
            // A single writer takes no lock, which the analysis cannot follow.
            std::unique_lock<Mutex> g;
            if (side) g = std::unique_lock<Mutex>(*side);
            if (try_step()) return true;
        }
        if (timeout_ms == 0) return false;
        if (first && timeout_ms > 0) deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
        // Another thread of the side can take what the wake-up announced
        // before this one gets the lock: then it sleeps again.
        int32_t left = timeout_ms < 0 ? -1 : ms_until(deadline);
        if (left == 0 || !Await(cv, sleeper, left, ready)) return false;
    }
}

template <class Ready>
bool CDr3MsgQueue::Await(std::condition_variable& cv, uint64_t sleeper, int32_t timeout_ms, Ready ready) {
    if (ready()) return true;
    UniqueLock g(wait_lock_);
    // Counted before ready() is looked at again (see LookForSleepers).
    sleepers_.fetch_add(sleeper, std::memory_order_seq_cst);
    bool ok = true;
    if (timeout_ms < 0)
        cv.wait(g.Native(), ready);
    else
        ok = cv.wait_for(g.Native(), std::chrono::milliseconds(timeout_ms), ready);
    sleepers_.fetch_sub(sleeper);
    return ok;
}

CDr3MsgQueue::Sleepers CDr3MsgQueue::LookForSleepers(std::atomic<uint64_t>& own) {
    // A side stores its position, then looks for sleepers; a sleeper counts
    // itself, then looks at the positions. Each is a write followed by a
    // read of the other's location, and only sequentially consistent
    // operations on both sides keep both from reading the old values: then
    // the sleeper sees the new position or the side sees the sleeper. The
    // side's write here is a read-modify-write that leaves its own position
    // as it is: the line is the side's own already, so nothing moves between
    // the cores (a write to the shared count would, at every step), and it
    // orders like a full fence where a fence would be invisible to the
    // thread sanitizer.
    own.fetch_add(0, std::memory_order_seq_cst);
    uint64_t s = sleepers_.load(std::memory_order_seq_cst);
    return {(s & (kWriterSleeps - 1)) != 0, s >= kWriterSleeps};
}

void CDr3MsgQueue::WakeOne(std::condition_variable& cv) {
    // Taking the lock orders this wake-up after the sleeper's last look at
    // the positions: it is either not yet asleep and will see them, or asleep
    // and is woken.
    { LockGuard g(wait_lock_); }
    cv.notify_one();
}

template <class Source>
bool CDr3MsgQueue::Give(int32_t timeout_ms, Wake wake, Source source) {
    uint32_t held = 0;  // at most what the queue holds after the give
    auto try_give = [&] {
        uint64_t w = written_.load(std::memory_order_relaxed);
        const uint64_t first = w;
        for (;; ++w) {
            if (w - writer_.seen_other >= capacity_) {
                writer_.seen_other = read_.load(std::memory_order_acquire);
                if (w - writer_.seen_other >= capacity_) break;
            }
            if (!source(w)) break;
        }
        if (w == first) return false;
        written_.store(w, std::memory_order_release);
        held = uint32_t(w - writer_.seen_other);
        // The cached view only grows stale: it is looked at again before
        // the queue is taken for half full, or a stream that its reader
        // keeps up with would look for sleepers at every put.
        if (2 * held >= capacity_) {
            writer_.seen_other = read_.load(std::memory_order_acquire);
            held = uint32_t(w - writer_.seen_other);
        }
        return true;
    };
    if (!WhenReady(writer_lock_, emptied_, kWriterSleeps, timeout_ms, try_give,
                   [this] { return !Full() || closed_.load(std::memory_order_acquire); }))
        return false;
    // Half full wakes a reader even mid-burst: a full queue must never wait
    // for room while its reader sleeps unaware of it.
    if (wake == Wake::Batched && 2 * held < capacity_) return true;
    Sleepers s = LookForSleepers(written_);
    if (s.readers) WakeOne(filled_);
    // Room left over goes on to the next waiting writer (after a Flush or a
    // wake-up that reached this writer among several).
    if (s.writers && held < capacity_) WakeOne(emptied_);
    return true;
}

int32_t CDr3MsgQueue::Put(const DRWIRE_MSG& msg, int32_t timeout_ms, Wake wake) {
    if (!slots_) return RAKO_STATUS_FAILED;
    bool given = false;
    bool room = Give(timeout_ms, wake, [&](uint64_t position) {
        if (given) return false;
        Store(position, reinterpret_cast<const unsigned char*>(&msg), wire::total_size(msg));
        return given = true;
    });
    if (room) return RAKO_STATUS_SUCCESS;
    return closed_.load(std::memory_order_acquire) ? RAKO_STATUS_FAILED : RAKO_STATUS_TIMEOUT;
}

int32_t CDr3MsgQueue::PutBatch(MessageBatch& batch, Wake wake) {
    if (!slots_) return RAKO_STATUS_FAILED;
    const unsigned char* at;
    uint32_t size;
    if (batch.Peek(at, size)) {
        // What did not fit is told by what is left in the batch.
        (void)Give(0, wake, [&](uint64_t position) {
            if (!batch.Peek(at, size)) return false;
            Store(position, at, size);
            batch.Skip(size);
            return true;
        });
    }
    bool all = !batch.Peek(at, size);
    batch.Clear();
    return all ? RAKO_STATUS_SUCCESS : RAKO_STATUS_TIMEOUT;
}

void CDr3MsgQueue::Publish() {
    Sleepers s = LookForSleepers(written_);
    if (s.readers && !Empty()) WakeOne(filled_);
    if (s.writers && !Full()) WakeOne(emptied_);
}

template <class Sink>
int32_t CDr3MsgQueue::Take(int32_t timeout_ms, Sink sink) {
    if (!slots_) return RAKO_STATUS_FAILED;
    uint32_t left_over = 0;  // at least what the queue holds after the take
    auto try_take = [&] {
        uint64_t r = read_.load(std::memory_order_relaxed);
        if (reader_.seen_other == r) {
            reader_.seen_other = written_.load(std::memory_order_acquire);
            if (reader_.seen_other == r) return false;
        }
        do {
            const unsigned char* at;
            uint32_t size = Locate(r, at);
            if (!sink(at, size)) break;
        } while (++r != reader_.seen_other);
        read_.store(r, std::memory_order_release);
        left_over = uint32_t(reader_.seen_other - r);
        return true;
    };
    if (!WhenReady(&reader_.lock, filled_, kReaderSleeps, timeout_ms, try_take,
                   [this] { return !Empty() || closed_.load(std::memory_order_acquire); }))
        return closed_.load(std::memory_order_acquire) ? RAKO_STATUS_FAILED : RAKO_STATUS_TIMEOUT;
    Sleepers s = LookForSleepers(read_);
    // A waiting writer is woken once half the queue is free, not at each
    // slot: a full queue then costs its reader one wake-up per batch.
    if (s.writers && 2 * Count() <= capacity_) WakeOne(emptied_);
    // Messages left over go on to the next waiting reader.
    if (s.readers && left_over > 0) WakeOne(filled_);
    return RAKO_STATUS_SUCCESS;
}

int32_t CDr3MsgQueue::Get(int32_t timeout_ms, DRWIRE_MSG& dst) {
    bool taken = false;
    return Take(timeout_ms, [&](const unsigned char* at, uint32_t size) {
        if (taken) return false;
        std::memcpy(&dst, at, size);
        taken = true;
        return true;
    });
}

int32_t CDr3MsgQueue::GetBatch(int32_t timeout_ms, MessageBatch& batch) {
    batch.Clear();
    return Take(timeout_ms, [&](const unsigned char* at, uint32_t size) { return batch.Append(at, size); });
}

int32_t CDr3MsgQueue::Flush() {
    {
        LockGuard g(reader_.lock);
        reader_.seen_other = written_.load(std::memory_order_acquire);
        read_.store(reader_.seen_other, std::memory_order_release);
    }
    if (LookForSleepers(read_).writers) WakeOne(emptied_);
    return RAKO_STATUS_SUCCESS;
}

void CDr3MsgQueue::Close() {
    closed_.store(true, std::memory_order_seq_cst);
    // Ordered after every sleeper's last look at the flag, as in WakeOne.
    { LockGuard g(wait_lock_); }
    filled_.notify_all();
    emptied_.notify_all();
}

}  // namespace rako
