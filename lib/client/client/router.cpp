#include "client/router.h"

#include <algorithm>
#include <cstring>

#include "client/alloc_fault.h"
#include "client/callback_scope.h"
#include "protocol/wire.h"

namespace rako {

namespace {

constexpr uint32_t kBigQueueSlots = 200;
constexpr uint32_t kSmallQueueSlots = 100;
// While the completion queue is full, the reader looks this often whether
// the message is still awaited.
constexpr int32_t kCompletionRoomCheckMs = 100;
// Lines gathered before they are handed to the build queue: few, because
// the queue drops what finds it full.
constexpr uint32_t kBuildLinesGathered = 16;

// Put into the completion queue when the stream ends under a complex
// command. No message from the IDE can carry this code there: only
// awaited notification kinds are diverted.
constexpr DRWIRE_MSG kStreamEnded{DRWIRE_HEADER_SIZE, NULL_CMD, 0, 0, 0, 0, 0, {}};

// A span: the places in the receive ring of awaited messages, in wire
// order. Data: the count, the end position (64 bits), then one 32-bit
// place per message. Like kStreamEnded, its code is one no
// awaited message can have (the IDE's codes are 16 bits wide).
constexpr uint32_t kRingSpanCode = 0xFFFF0001u;
// Put ahead of the first message admitted under a new await epoch; the
// copies and spans behind it are that epoch's. Data: the epoch.
constexpr uint32_t kEpochMarkCode = 0xFFFF0002u;
constexpr uint32_t kSpanPlacesAt = 12;
constexpr uint32_t kMaxSpanRefs = (DRWIRE_MAX_DATA - kSpanPlacesAt) / 4;
// A receive of the largest size holds fewer messages than a span can name.
static_assert(kReceiveStageSize / DRWIRE_HEADER_SIZE <= kMaxSpanRefs);

bool is_notification(uint32_t code) {
    switch (code) {
#define RAKO_NOTIFICATION_CASE_(name, value, notification) \
  case value:                                              \
    return notification;
        RAKO_MESSAGE_MAP(RAKO_NOTIFICATION_CASE_)
#undef RAKO_NOTIFICATION_CASE_
    }
    return false;
}

}  // namespace

Router::Router(Exchange& exchange, TrafficLog& log, ReceiveRing* ring)
    : exchange_(exchange), log_(log), ring_(ring && ring->Ok() ? ring : nullptr) {
    const uint32_t slots[kQueueCount] = {kBigQueueSlots, kBigQueueSlots,   kBigQueueSlots,
                                         kBigQueueSlots, kSmallQueueSlots, kSmallQueueSlots};
    for (int i = 0; i < kQueueCount; ++i) {
        if (!alloc_fault::allow()) return;  // as if the storage could not be reserved
        // Each queue has one writer at a time: the reader, or the command
        // that holds the connection lock.
        queues_[i] = std::make_unique<CDr3MsgQueue>(slots[i], CDr3MsgQueue::Writers::One);
        if (!queues_[i]->Ok()) return;
    }
    completion_batch_ = std::make_unique<MessageBatch>();
    build_lines_ = std::make_unique<MessageBatch>();
    if (ring_) {
        span_out_ = std::make_unique_for_overwrite<DRWIRE_MSG>();
        referred_.places = std::make_unique_for_overwrite<uint32_t[]>(kMaxSpanRefs);
    }
    ok_ = true;
}

void Router::Route(const DRWIRE_MSG& msg, const unsigned char* landed) {
    constexpr auto kBatched = CDr3MsgQueue::Wake::Batched;
    if (is_notification(msg.nCode)) {
        if (log_.Enabled())
            log_.Message(msg.nCode == VNT_MESSAGE ? LogDirection::Vantor : LogDirection::Notification, msg);
        uint32_t first_word = wire::command_word(msg);
        uint32_t kind = msg.nCode == ASYNC_MSG ? first_word : msg.nCode;
        // Read before the awaited codes: a message admitted for a command
        // that has just ended is then dropped, never taken by the next.
        const uint32_t epoch = await_epoch_.load(std::memory_order_acquire);
        if (IsAwaited(kind)) PutCompletion(msg, epoch, landed);
        if (notify_) {
            Notify(RAKO_CB_ASYNC_MSG, const_cast<DRWIRE_MSG*>(&msg));
        } else {
            if (first_word != DBG_WAKE && first_word != DBG_SLEEP) AsyncQueue(0).Put(msg, 0, kBatched);
            AsyncQueue(1).Put(msg, 0, kBatched);
            AsyncQueue(2).Put(msg, 0, kBatched);
        }
        return;
    }
    if (msg.nCode == CMD_RESPONSE && Deliver(msg) == Exchange::Delivery::Copied) exchange_.Announce();
}

void Router::Publish() {
    HandSpan();
    CompletionQueue().Publish();
    for (int i = 0; i < 3; ++i) AsyncQueue(i).Publish();
}

bool Router::TakeOwnResponse(const DRWIRE_MSG& msg) { return Deliver(msg) == Exchange::Delivery::Copied; }

Exchange::Delivery Router::Deliver(const DRWIRE_MSG& msg) {
    const Exchange::Delivery d = exchange_.Deliver(msg);
    if (d == Exchange::Delivery::Owed && log_.Enabled()) log_.Message(LogDirection::Response, msg);
    return d;
}

void Router::Notify(int32_t type, void* data) {
    if (!notify_) return;
    // Build output and progress are reported by the command itself, on its
    // own thread and under the connection lock.
    const bool in_command = type == RAKO_CB_BUILD_OUTPUT || type == RAKO_CB_PBAR;
    CallbackScope scope(in_command ? CallbackKind::Command : CallbackKind::Notification);
    notify_(user_value_, type, data);
}

void Router::AwaitCode(uint32_t code) {
    int n = awaited_count_.load(std::memory_order_relaxed);
    if (n == 0) {
        completions_open_.store(false, std::memory_order_release);
        await_epoch_.fetch_add(1, std::memory_order_acq_rel);
    }
    if (n >= kMaxAwaitedCodes) return;
    // The entry is written before the count that covers it is published.
    awaited_[n].store(code, std::memory_order_relaxed);
    awaited_count_.store(n + 1, std::memory_order_release);
}

void Router::ClearAwaitedCodes() {
    completions_open_.store(false, std::memory_order_release);
    awaited_count_.store(0, std::memory_order_release);
    await_epoch_.fetch_add(1, std::memory_order_acq_rel);
}

bool Router::IsAwaited(uint32_t kind) const {
    if (!completions_open_.load(std::memory_order_acquire)) return false;
    int n = awaited_count_.load(std::memory_order_acquire);
    for (int i = 0; i < n; ++i)
        if (awaited_[i].load(std::memory_order_relaxed) == kind) return true;
    return false;
}

void Router::PutWaiting(const DRWIRE_MSG& msg, uint32_t epoch) {
    // The command takes messages as fast as it handles them; the wait ends
    // as soon as it has taken one, or when the epoch has passed (the
    // command ended, or the connection is being destroyed).
    while (CompletionQueue().Put(msg, kCompletionRoomCheckMs, CDr3MsgQueue::Wake::Batched) == RAKO_STATUS_TIMEOUT) {
        if (!StillAwaiting(epoch)) return;
    }
}

void Router::PutCompletion(const DRWIRE_MSG& msg, uint32_t epoch, const unsigned char* landed) {
    if (ring_ && landed) {
        if (span_refs_ > 0 && (span_epoch_ != epoch || span_refs_ == kMaxSpanRefs)) HandSpan();
        span_epoch_ = epoch;
        wire::store_u32(span_out_->aData + kSpanPlacesAt + 4 * span_refs_++, ring_->OffsetOf(landed));
        span_end_ = ring_->EndOf(landed, msg.nTotalLen);
        return;
    }
    // What was referred to before keeps its place ahead of this.
    HandSpan();
    MarkEpoch(epoch);
    PutWaiting(msg, epoch);
}

void Router::MarkEpoch(uint32_t epoch) {
    if (epoch == marked_epoch_) return;
    marked_epoch_ = epoch;
    DRWIRE_MSG mark;
    wire::build(mark, kEpochMarkCode, sizeof epoch, &epoch);
    // Dropped only once the epoch has passed: then so is all behind it.
    PutWaiting(mark, epoch);
}

bool Router::StillAwaiting(uint32_t epoch) const {
    return await_epoch_.load(std::memory_order_acquire) == epoch && awaited_count_.load(std::memory_order_acquire) > 0;
}

void Router::HandSpan() {
    if (span_refs_ == 0) return;
    DRWIRE_MSG& span = *span_out_;
    span.nTotalLen = DRWIRE_HEADER_SIZE + kSpanPlacesAt + 4 * span_refs_;
    span.nCode = kRingSpanCode;
    span.nDataLen = span.nTotalLen - DRWIRE_HEADER_SIZE;
    wire::store_u32(span.aData, span_refs_);
    wire::store_u32(span.aData + 4, uint32_t(span_end_));
    wire::store_u32(span.aData + 8, uint32_t(span_end_ >> 32));
    // Handed over before the next receive, which must not land on it.
    ring_->Pin(span_end_);
    MarkEpoch(span_epoch_);
    PutWaiting(span, span_epoch_);
    // Dropped or put, the command releases it with the next flush.
    ring_->Handed(span_end_);
    span_refs_ = 0;
}

void Router::LoadSpan(const DRWIRE_MSG& span, bool ours) {
    wire::DataView v(span);
    const uint64_t end = v.U64(4);
    if (!ours) {
        ring_->Release(end);
        return;
    }
    const uint32_t fit = v.Size() < kSpanPlacesAt ? 0 : (v.Size() - kSpanPlacesAt) / 4;
    referred_.count = std::min(v.U32(0), fit);
    std::memcpy(referred_.places.get(), span.aData + kSpanPlacesAt, 4 * size_t(referred_.count));
    referred_.next = 0;
    referred_.end = end;
    if (referred_.count == 0) ring_->Release(end);
}

bool Router::TakeReferred(DRWIRE_MSG& msg) {
    while (referred_.next < referred_.count) {
        uint32_t len = 0;
        const unsigned char* at = ring_->MessageAt(referred_.places[referred_.next++], len);
        if (at) std::memcpy(&msg, at, len);
        // Copied out: the worker may receive over it now.
        if (referred_.next == referred_.count) ring_->Release(referred_.end);
        if (at) return true;
    }
    return false;
}

int32_t Router::WaitCompletion(int32_t timeout_ms, DRWIRE_MSG& msg) {
    for (;;) {
        if (TakeReferred(msg)) return RAKO_STATUS_SUCCESS;
        // Messages are taken in batches: a build streams thousands, and
        // each visit to the queue's shared state costs cache-line transfers.
        if (!completion_batch_->Next(msg)) {
            int32_t r = CompletionQueue().GetBatch(0, *completion_batch_);
            if (r == RAKO_STATUS_TIMEOUT) {
                // Caught up with the stream: what the burst queued for the
                // host is published before this thread sleeps.
                PublishHostQueues();
                r = CompletionQueue().GetBatch(timeout_ms, *completion_batch_);
            }
            if (r != RAKO_STATUS_SUCCESS) return r;
            (void)completion_batch_->Next(msg);  // a batch just taken holds one at least
        }
        if (msg.nCode == kStreamEnded.nCode) return RAKO_STATUS_FAILED;
        if (msg.nCode == kEpochMarkCode) {
            queue_epoch_ = wire::command_word(msg);
            continue;
        }
        // Admitted for a command that has ended since (a put that waited
        // for room across this command's flush, say): not this one's.
        const bool ours = queue_epoch_ == await_epoch_.load(std::memory_order_relaxed);
        if (msg.nCode == kRingSpanCode) {
            LoadSpan(msg, ours);
            continue;
        }
        if (ours) return RAKO_STATUS_SUCCESS;
    }
}

void Router::FlushCompletions() {
    completion_batch_->Clear();
    referred_.count = referred_.next = 0;
    CompletionQueue().Flush();
    // Whatever was referred to before is dropped with the queue.
    if (ring_) ring_->ReleaseHanded();
}

void Router::PublishHostQueues() {
    HandOverBuildLines();
    BuildQueue().Publish();
    ProgressQueue().Publish();
}

void Router::QueueBuildLine(const DRWIRE_MSG& m) {
    // A gathering that is full is handed over first; a full queue drops.
    // A sleeping reader is woken at half full or before this thread sleeps,
    // which a fast build's reader wakes up for less often.
    if (build_lines_->Count() >= kBuildLinesGathered || !build_lines_->Add(m)) {
        HandOverBuildLines();
        (void)build_lines_->Add(m);  // the emptied gathering has room for any message
    }
}

void Router::HandOverBuildLines() { BuildQueue().PutBatch(*build_lines_, CDr3MsgQueue::Wake::Batched); }

void Router::FlushBuildQueue() {
    build_lines_->Clear();
    BuildQueue().Flush();
}

void Router::FlushAll() {
    const int order[kQueueCount] = {kAsync0, kAsync1, kAsync2, kBuild, kCompletion, kProgress};
    for (int i : order) {
        // The completions with what the command took and what the ring
        // still holds for it.
        if (i == kCompletion)
            FlushCompletions();
        else
            queues_[i]->Flush();
    }
}

void Router::StreamEnded() {
    // Messages that arrived before the end are still taken first.
    while (awaited_count_.load(std::memory_order_acquire) > 0 &&
           CompletionQueue().Put(kStreamEnded, kCompletionRoomCheckMs) == RAKO_STATUS_TIMEOUT) {
    }
}

void Router::Close() {
    for (auto& q : queues_) {
        if (q) q->Close();
    }
    // A reader waiting for room in the completion queue gives up once
    // nothing is awaited.
    ClearAwaitedCodes();
}

}  // namespace rako
