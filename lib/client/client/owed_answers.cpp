#include "client/owed_answers.h"

#include <algorithm>

namespace rako {

void OwedAnswers::Sent(uint32_t code, bool waited, Clock::time_point now) {
    entries_.push_back({code, waited, now + std::chrono::milliseconds(kAnswerKeptMs)});
}

void OwedAnswers::GiveUp() {
    for (Entry& e : entries_) e.waited = false;
}

void OwedAnswers::Withdraw() {
    std::erase_if(entries_, [](const Entry& e) { return e.waited; });
}

void OwedAnswers::Forget(Clock::time_point now) {
    std::erase_if(entries_, [now](const Entry& e) { return !e.waited && e.forget_at <= now; });
}

OwedAnswers::Claim OwedAnswers::Match(uint32_t word, Clock::time_point now) {
    Forget(now);
    while (!entries_.empty()) {
        const Entry front = entries_.front();
        if (front.waited) {
            // Also when the word is another command's: the waiting command
            // reports that it got an answer that is not its own.
            entries_.pop_front();
            return Claim::Waiter;
        }
        entries_.pop_front();
        if (front.code == word) return Claim::Owed;
        // The IDE answered a later request first: this one's answer will
        // not come.
    }
    return Claim::Nobody;
}

OwedAnswers::Clock::time_point OwedAnswers::OwedUntil(uint32_t code, Clock::time_point now) {
    Forget(now);
    auto until = Clock::time_point::min();
    for (const Entry& e : entries_)
        if (!e.waited && e.code == code) until = std::max(until, e.forget_at);
    return until;
}

size_t OwedAnswers::Owed() const {
    return size_t(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.waited; }));
}

}  // namespace rako
