// A long command's follow-up: messages sent one pace apart, then a finishing
// step that sends the completion and commits the command's effect. A build
// can be cancelled, which replaces what is left with its cancel step.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

#include "sim/session/messages.h"
#include "sim/session/outbox.h"

namespace rako::sim {

class PacedJob {
  public:
    using Clock = std::chrono::steady_clock;
    using Finish = std::function<void(Outbox&)>;
    // Adds the next steps; false once there are no more. Called with no
    // step left, at most once per advance; one that adds nothing yet is
    // asked again shortly (its steps are still being made).
    using Source = std::function<bool(PacedJob&)>;

    PacedJob(uint32_t command, int pace_ms, Finish finish, Finish cancel = {});

    void SetSource(Source source) { source_ = std::move(source); }

    uint32_t Command() const { return command_; }
    void Add(Message m) { steps_.push_back(std::move(m)); }
    bool Cancellable() const { return bool(cancel_); }
    bool Done() const { return done_; }
    // Milliseconds until the next step is due (0: now).
    int DueIn(Clock::time_point now) const;
    // Sends every step that is due; the finishing step after the last one.
    void Advance(Outbox& out, Clock::time_point now);
    void Cancel(Outbox& out);

  private:
    uint32_t command_;
    std::chrono::milliseconds pace_;
    Clock::time_point next_;
    std::deque<Message> steps_;
    Source source_;
    Finish finish_;
    Finish cancel_;
    bool done_ = false;
};

}  // namespace rako::sim
