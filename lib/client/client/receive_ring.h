// Where the worker receives the stream whenever it has room, so that the
// running command can take the messages it awaits from where they landed.
// A copy of each message into memory that another core then reads costs a
// build line more than everything else it goes through; a receive straight
// into that memory costs next to nothing.
//
// Positions are logical (bytes ever received, plus the tails skipped at each
// wrap); a byte lies at position % kSize. The worker writes, and no one
// else: it receives into the ring, and pins the messages it refers the
// command to. The command reads what was referred and releases up to a
// position. The worker never receives over a pinned byte not yet released.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace rako {

class ReceiveRing {
  public:
    static constexpr size_t kSize = size_t(1) << 20;
    // A receive smaller than this goes to the reader's own stage instead:
    // the worker would otherwise read in slivers while the ring is pinned.
    static constexpr size_t kMinReceive = 16 * 1024;

    ReceiveRing();
    ~ReceiveRing();
    ReceiveRing(const ReceiveRing&) = delete;
    ReceiveRing& operator=(const ReceiveRing&) = delete;
    // False when its memory could not be reserved.
    bool Ok() const { return bytes_ != nullptr; }

    // ---- the worker (it holds the read token) ---------------------------
    // Where the next receive of at most max bytes may land; false when the
    // ring has less than kMinReceive of room.
    [[nodiscard]] bool Space(size_t max, unsigned char*& at, size_t& len);
    // The receive at Space's place brought n bytes.
    void Commit(size_t n);
    // Whether p lies in the latest receive.
    bool InLatest(const unsigned char* p) const { return p >= Latest() && p < Latest() + latest_len_; }
    // The place and the end position of a message of the latest receive.
    uint32_t OffsetOf(const unsigned char* p) const { return uint32_t(p - bytes_); }
    uint64_t EndOf(const unsigned char* p, uint32_t len) const { return latest_pos_ + uint64_t(p - Latest()) + len; }
    // Nothing up to end may be received over until it is released.
    void Pin(uint64_t end) {
        if (end > pinned_to_) pinned_to_ = end;
    }
    // Everything pinned so far has been handed to the command (which may
    // drop it unread, and then releases up to here).
    void Handed(uint64_t end) { handed_to_.store(end, std::memory_order_release); }

    // ---- the command ------------------------------------------------------
    // The message at a referred place, when its length is a message's and
    // it lies inside the ring; nullptr otherwise.
    const unsigned char* MessageAt(uint32_t offset, uint32_t& len) const;
    // Everything before end may be received over again.
    void Release(uint64_t end);
    // Releases everything handed so far.
    void ReleaseHanded() { Release(handed_to_.load(std::memory_order_acquire)); }

  private:
    const unsigned char* Latest() const { return bytes_ + latest_pos_ % kSize; }

    unsigned char* const bytes_;
    // The worker's, on a line of their own: the command reads bytes_.
    alignas(64) uint64_t written_ = 0;  // the position of the next receive
    uint64_t pinned_to_ = 0;
    uint64_t latest_pos_ = 0;
    size_t latest_len_ = 0;
    // Written by the command, read by the worker once per receive.
    alignas(64) std::atomic<uint64_t> released_{0};
    // Written by the worker once per hand-over, read by the command's flush.
    alignas(64) std::atomic<uint64_t> handed_to_{0};
};

}  // namespace rako
