// The one request of a connection that a command waits on, seen from both
// sides: the command that sends it and waits, and the reader (the worker,
// or the command itself) that delivers its answer. With it, the answers
// still owed on the stream, which a response is matched against first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>

#include "RAKO.h"
#include "client/owed_answers.h"
#include "client/signal.h"
#include "platform/deadline.h"
#include "platform/mutex.h"

namespace rako {

class Exchange {
  public:
    using TimePoint = platform::SteadyClock::time_point;

    // What the waiting command learns of its answer.
    enum class Answer {
        None,    // nothing (yet)
        Copied,  // the answer is in its buffer
        Lost,    // the stream ended or a close began: no answer will come
    };
    // What became of a response the reader framed.
    enum class Delivery {
        Copied,   // to the waiting command's buffer: Announce tells it, unless it is the reader
        Stashed,  // the request is still being sent from the buffer: the command finds it later
        Owed,     // owed to a command that gave up: dropped
        Unasked,  // dropped
    };

    // answered is raised, under the exchange's lock, when a response is
    // found to be the waiting command's answer.
    explicit Exchange(std::atomic<bool>& answered);
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // ---- the waiting command, in this order ---------------------------
    // Before a request goes out: waits while an answer to an earlier
    // request of the same code is owed, which its answer could not be told
    // from. FAILED when host and a close began; TIMEOUT, and nothing may be
    // sent, when it is still owed at the limit.
    [[nodiscard]] int32_t AwaitOwedAnswer(uint32_t code, bool host, TimePoint limit) EXCLUDES(lock_);
    // The request in msg is about to go out; its answer goes to msg. host:
    // not the disconnect's own exchange, which a close leaves alone. False
    // (nothing begun) when host and a close began.
    [[nodiscard]] bool Begin(DRWIRE_MSG* msg, bool host) EXCLUDES(lock_);
    // The request went out, or failed to. Copied when its answer overtook
    // the send: it is in msg now.
    [[nodiscard]] Answer Sent() EXCLUDES(lock_);
    // Waits for the reader's word until the deadline.
    [[nodiscard]] Answer Wait(TimePoint deadline) { return Take(platform::ms_until(deadline)); }
    // Ends the exchange with what the command has learnt so far. With
    // nothing yet, an answer that comes from now on is owed (sent) or was
    // never asked for (not sent); a word that is already on its way is
    // waited for and returned, lest the next exchange take it for its own.
    [[nodiscard]] Answer End(bool sent, Answer so_far) EXCLUDES(lock_);

    // ---- the reader ---------------------------------------------------
    [[nodiscard]] Delivery Deliver(const DRWIRE_MSG& response) EXCLUDES(lock_);
    // Tells the waiting command of a Copied delivery; after the lock is let
    // go, so that the woken command does not at once sleep on it.
    void Announce() { signal_.Post(kCopied); }

    // ---- the connection -----------------------------------------------
    // A request nobody waits for went out (the build cancel).
    void SentUnwaited(uint32_t code) EXCLUDES(lock_);
    // A close began: host exchanges end as for a loss (their answers are
    // owed) and no new one begins.
    void Close() EXCLUDES(lock_);
    // The stream ended: the exchange ends as lost, nothing more is owed.
    void StreamEnded() EXCLUDES(lock_);
    // A new stream: nothing asked on an earlier one is answered on it.
    void NewStream() EXCLUDES(lock_);

  private:
    // The exchange's one state. Each change goes through Move, which
    // checks it against this table:
    //
    //   from     to       by                 invariant in `to`
    //   Idle     Sending  Begin              msg_ set, its request owed as waited
    //   Sending  Stashed  Deliver            the answer is in stash_; msg_ untouched
    //   Sending  Armed    Sent               the reader may write msg_
    //   Sending  Lost     Close, StreamEnded a word of Lost is posted
    //   Stashed  Taken    Sent               stash_ copied to msg_
    //   Armed    Copied   Deliver            msg_ holds the answer; posted unless own read
    //   Armed    Lost     Close, StreamEnded a word of Lost is posted
    //   Armed    Idle     End                request owed (sent) or withdrawn
    //   Copied   Idle     End                any word posted has been taken
    //   Lost     Idle     End                any word posted has been taken
    //   Taken    Idle     End
    //
    // Only Sending and Armed wait for an answer; only from Copied and Lost
    // can a word be on its way that the command has not taken.
    enum class State { Idle, Sending, Stashed, Armed, Copied, Lost, Taken };
    void Move(State to) REQUIRES(lock_);
    bool AwaitsAnswer() const REQUIRES(lock_) { return state_ == State::Sending || state_ == State::Armed; }
    // Ends a waiting exchange as lost; true when the word must be posted.
    [[nodiscard]] bool Lose() REQUIRES(lock_);
    [[nodiscard]] Answer Take(int32_t timeout_ms);

    static constexpr int32_t kCopied = 1;
    static constexpr int32_t kLost = 2;

    std::atomic<bool>& answered_;
    Mutex lock_;
    State state_ GUARDED_BY(lock_) = State::Idle;
    DRWIRE_MSG* msg_ GUARDED_BY(lock_) = nullptr;
    bool host_ GUARDED_BY(lock_) = false;
    bool closed_ GUARDED_BY(lock_) = false;  // a close began: host exchanges are refused
    const std::unique_ptr<DRWIRE_MSG> stash_ PT_GUARDED_BY(lock_);
    // The answers still owed on the current stream, in wire order. Changes
    // are announced on owed_changed_.
    OwedAnswers owed_ GUARDED_BY(lock_);
    std::condition_variable owed_changed_;
    CDr3Signal signal_;
};

}  // namespace rako
