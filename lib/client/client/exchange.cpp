#include "client/exchange.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "protocol/wire.h"

namespace rako {

namespace {
using Clock = platform::SteadyClock;
}  // namespace

Exchange::Exchange(std::atomic<bool>& answered) : answered_(answered), stash_(std::make_unique<DRWIRE_MSG>()) {}

void Exchange::Move(State to) {
    struct Step {
        State from, to;
    };
    // The table at State, row by row.
    static constexpr Step kLegal[] = {
        {State::Idle, State::Sending}, {State::Sending, State::Stashed}, {State::Sending, State::Armed},
        {State::Sending, State::Lost}, {State::Stashed, State::Taken},   {State::Armed, State::Copied},
        {State::Armed, State::Lost},   {State::Armed, State::Idle},      {State::Copied, State::Idle},
        {State::Lost, State::Idle},    {State::Taken, State::Idle},
    };
    [[maybe_unused]] bool legal = false;
    for (const Step& s : kLegal) legal = legal || (s.from == state_ && s.to == to);
    assert(legal && "an exchange state change the table does not list");
    state_ = to;
}

int32_t Exchange::AwaitOwedAnswer(uint32_t code, bool host, TimePoint limit) {
    UniqueLock g(lock_);
    for (;;) {
        if (closed_ && host) return RAKO_STATUS_FAILED;
        const auto now = Clock::now();
        const auto until = owed_.OwedUntil(code, now);
        if (until <= now) return RAKO_STATUS_SUCCESS;
        if (now >= limit) return RAKO_STATUS_TIMEOUT;
        owed_changed_.wait_until(g.Native(), std::min(until, limit));
    }
}

bool Exchange::Begin(DRWIRE_MSG* msg, bool host) {
    LockGuard g(lock_);
    if (closed_ && host) return false;
    signal_.Clear();
    msg_ = msg;
    host_ = host;
    owed_.Sent(msg->nCode, true, Clock::now());
    Move(State::Sending);
    return true;
}

Exchange::Answer Exchange::Sent() {
    LockGuard g(lock_);
    if (state_ == State::Stashed) {
        std::memcpy(msg_, stash_.get(), wire::total_size(*stash_));
        Move(State::Taken);
        return Answer::Copied;
    }
    // Lost meanwhile: the word is posted already.
    if (state_ == State::Sending) Move(State::Armed);
    return Answer::None;
}

Exchange::Answer Exchange::Take(int32_t timeout_ms) {
    int32_t value = 0;
    if (!signal_.Wait(timeout_ms, value)) return Answer::None;
    return value == kCopied ? Answer::Copied : Answer::Lost;
}

Exchange::Answer Exchange::End(bool sent, Answer so_far) {
    bool word_due = false;
    {
        // Under the lock the reader delivers under: a response that arrives
        // from now on is this request's owed answer, dropped when it comes,
        // never taken by the next command.
        LockGuard g(lock_);
        if (state_ == State::Armed) sent ? owed_.GiveUp() : owed_.Withdraw();
        // Delivered (or lost) but not yet posted: the reader posts just
        // after letting go of the lock.
        word_due = so_far == Answer::None && (state_ == State::Copied || state_ == State::Lost);
        msg_ = nullptr;
        Move(State::Idle);
    }
    return word_due ? Take(-1) : so_far;
}

Exchange::Delivery Exchange::Deliver(const DRWIRE_MSG& response) {
    OwedAnswers::Claim claim;
    {
        LockGuard g(lock_);
        claim = owed_.Match(wire::command_word(response), Clock::now());
        if (claim == OwedAnswers::Claim::Waiter && AwaitsAnswer()) {
            answered_.store(true, std::memory_order_release);
            const bool armed = state_ == State::Armed;
            std::memcpy(armed ? msg_ : stash_.get(), &response, wire::total_size(response));
            Move(armed ? State::Copied : State::Stashed);
            return armed ? Delivery::Copied : Delivery::Stashed;
        }
    }
    if (claim != OwedAnswers::Claim::Owed) return Delivery::Unasked;
    // A command of the same code may be waiting to send until this came.
    owed_changed_.notify_all();
    return Delivery::Owed;
}

void Exchange::SentUnwaited(uint32_t code) {
    LockGuard g(lock_);
    owed_.Sent(code, false, Clock::now());
}

bool Exchange::Lose() {
    if (!AwaitsAnswer()) return false;
    Move(State::Lost);
    return true;
}

void Exchange::Close() {
    bool post = false;
    {
        LockGuard g(lock_);
        closed_ = true;
        // The host command waiting for its answer ends as for a loss; the
        // answer, should it come, is owed. The disconnect's own exchange
        // is left alone.
        if (host_ && AwaitsAnswer()) {
            owed_.GiveUp();
            post = Lose();
        }
    }
    owed_changed_.notify_all();
    if (post) signal_.Post(kLost);
}

void Exchange::StreamEnded() {
    bool post = false;
    {
        LockGuard g(lock_);
        post = Lose();
        owed_.Clear();
    }
    owed_changed_.notify_all();
    if (post) signal_.Post(kLost);
}

void Exchange::NewStream() {
    {
        LockGuard g(lock_);
        owed_.Clear();
    }
    owed_changed_.notify_all();
}

}  // namespace rako
