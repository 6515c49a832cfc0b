// Where each message a connection receives goes: a response to the
// exchange, a notification to the callback (or, without one, to the three
// asynchronous queues) and, while the running command awaits its kind, to
// the completion queue. It also keeps the awaited codes, and the lines and
// progress a command reports to the host through the build and progress
// queues. The reader hands it every whole message (MessageSink).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "RAKO.h"
#include "client/exchange.h"
#include "client/msg_queue.h"
#include "client/receive_ring.h"
#include "client/stream_reader.h"
#include "client/traffic_log.h"

namespace rako {

inline constexpr int kMaxAwaitedCodes = 15;

class Router final : public MessageSink {
  public:
    // ring: where the reader receives, when it has one.
    Router(Exchange& exchange, TrafficLog& log, ReceiveRing* ring = nullptr);
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;
    // False when the queues could not be reserved.
    bool Ok() const { return ok_; }

    // ---- the reader (MessageSink) -------------------------------------
    void Route(const DRWIRE_MSG& msg, const unsigned char* landed) override;
    // Hands over what Route referred to, and wakes the readers of the
    // queues Route filled, once per chunk.
    void Publish() override;
    [[nodiscard]] bool TakeOwnResponse(const DRWIRE_MSG& msg) override;

    // ---- the notification callback ------------------------------------
    // Set while no stream is read (on open).
    void SetNotify(RAKO_NOTIFY_CB notify, uint32_t user_value) {
        notify_ = notify;
        user_value_ = user_value;
    }
    RAKO_NOTIFY_CB NotifyCallback() const { return notify_; }
    // Calls the callback, if one is registered, marking the thread as
    // inside it for the time of the call.
    void Notify(int32_t type, void* data);

    // ---- the running command (it holds the connection lock) -----------
    void AwaitCode(uint32_t code);
    void ClearAwaitedCodes();
    // As when the command's own response has been delivered: awaited
    // messages are taken from now on. The exchange raises it itself.
    std::atomic<bool>& CompletionsOpen() { return completions_open_; }
    // Moves the next awaited message into msg: from the completion queue,
    // or from the receive ring where a span in the queue refers to it.
    [[nodiscard]] int32_t WaitCompletion(int32_t timeout_ms, DRWIRE_MSG& msg);
    // Drops every completion-queue message not yet handled.
    void FlushCompletions();
    // Wakes host threads reading the build and progress queues, which the
    // running command fills in bursts; hands over the lines still gathered.
    void PublishHostQueues();
    // Gathers a line for the build-output queue. Lines are handed over a
    // few at a time, with one visit to the queue's shared state each time.
    void QueueBuildLine(const DRWIRE_MSG& m);
    // Drops the queued lines and those gathered.
    void FlushBuildQueue();

    // ---- the connection -----------------------------------------------
    CDr3MsgQueue& CompletionQueue() { return *queues_[kCompletion]; }
    CDr3MsgQueue& AsyncQueue(int i) { return *queues_[kAsync0 + i]; }
    CDr3MsgQueue& BuildQueue() { return *queues_[kBuild]; }
    CDr3MsgQueue& ProgressQueue() { return *queues_[kProgress]; }
    // A new stream: nothing of the last one is handed out any more.
    void FlushAll();
    // The stream ended: a command waiting for its completion is told
    // (after the messages that came before the end).
    void StreamEnded();
    // The connection ends: readers of the queues return FAILED, and a
    // reader waiting for room in the completion queue gives up.
    void Close();

  private:
    enum { kCompletion, kAsync0, kAsync1, kAsync2, kBuild, kProgress, kQueueCount };

    bool IsAwaited(uint32_t kind) const;
    // Hands an awaited message to the running command. Unlike every other
    // queue, a full completion queue is waited on, not dropped from: the
    // command needs each message it awaits (losing a build's completion
    // would leave it waiting out its time-out for a build that has ended).
    // An awaited message that lies whole in the receive ring is referred
    // to instead: the references of a chunk go into the queue as one span.
    void PutCompletion(const DRWIRE_MSG& msg, uint32_t epoch, const unsigned char* landed);
    // Puts msg, waiting for room while its epoch lasts.
    void PutWaiting(const DRWIRE_MSG& msg, uint32_t epoch);
    // Puts the span gathered so far, if any.
    void HandSpan();
    // Puts an epoch mark ahead of the first message of a new epoch.
    void MarkEpoch(uint32_t epoch);
    bool StillAwaiting(uint32_t epoch) const;
    // The command's side of a span: its next message into msg; false when
    // none is left.
    [[nodiscard]] bool TakeReferred(DRWIRE_MSG& msg);
    // Takes up a span; one not ours (from an earlier epoch) is released unread.
    void LoadSpan(const DRWIRE_MSG& span, bool ours);
    // Puts the gathered build lines into the build queue (what finds it
    // full is dropped).
    void HandOverBuildLines();
    // Hands a response to the exchange; one owed to a command that gave up
    // is logged as it is dropped.
    [[nodiscard]] Exchange::Delivery Deliver(const DRWIRE_MSG& msg);

    Exchange& exchange_;
    TrafficLog& log_;
    bool ok_ = false;
    RAKO_NOTIFY_CB notify_ = nullptr;
    uint32_t user_value_ = 0;
    std::unique_ptr<CDr3MsgQueue> queues_[kQueueCount];
    // The running command's: completion-queue messages taken but not yet
    // handled, and build-output lines not yet handed to the build queue.
    std::unique_ptr<MessageBatch> completion_batch_;
    std::unique_ptr<MessageBatch> build_lines_;

    // The reader's: the span being gathered (a message for the queue).
    ReceiveRing* const ring_;
    std::unique_ptr<DRWIRE_MSG> span_out_;
    uint32_t span_refs_ = 0;
    uint32_t span_epoch_ = 0;
    uint64_t span_end_ = 0;
    uint32_t marked_epoch_ = 0;  // the epoch of the last mark put
    // The running command's: the span being taken.
    struct Referred {
        std::unique_ptr<uint32_t[]> places;
        uint32_t count = 0;
        uint32_t next = 0;
        uint64_t end = 0;
    } referred_;
    uint32_t queue_epoch_ = 0;  // the epoch of the last mark taken

    // Raised whenever a command starts or stops awaiting: what was admitted
    // for one command (a copy or a span) is dropped unread by the next.
    std::atomic<uint32_t> await_epoch_{0};
    std::atomic<int> awaited_count_{0};
    // Awaited messages are taken only once the command's own response has
    // been routed: the IDE reports on a command after answering it, so what
    // comes before is left over from an earlier command (the rest of an
    // enumeration that ran out of room, say) and must not pass for this one's.
    std::atomic<bool> completions_open_{false};
    std::atomic<uint32_t> awaited_[kMaxAwaitedCodes] = {};
};

}  // namespace rako
