#include "sim/session/paced_job.h"

namespace rako::sim {

namespace {
// How soon a source that had no step ready is asked again.
constexpr auto kWaitForSteps = std::chrono::milliseconds(2);
}  // namespace

PacedJob::PacedJob(uint32_t command, int pace_ms, Finish finish, Finish cancel)
    : command_(command),
      pace_(pace_ms),
      next_(Clock::now() + pace_),
      finish_(std::move(finish)),
      cancel_(std::move(cancel)) {}

int PacedJob::DueIn(Clock::time_point now) const {
    if (done_ || next_ <= now) return 0;
    return int(std::chrono::ceil<std::chrono::milliseconds>(next_ - now).count());
}

void PacedJob::Advance(Outbox& out, Clock::time_point now) {
    bool refilled = false;
    while (!done_ && next_ <= now) {
        if (steps_.empty() && source_) {
            if (refilled) return;
            refilled = true;
            if (!source_(*this)) {
                source_ = nullptr;
            } else if (steps_.empty()) {
                next_ = now + kWaitForSteps;
                return;
            }
            continue;
        }
        if (steps_.empty()) {
            done_ = true;
            finish_(out);
            return;
        }
        out.Send(steps_.front());
        steps_.pop_front();
        next_ += pace_;
    }
}

void PacedJob::Cancel(Outbox& out) {
    if (done_ || !cancel_) return;
    steps_.clear();
    source_ = nullptr;
    done_ = true;
    cancel_(out);
}

}  // namespace rako::sim
