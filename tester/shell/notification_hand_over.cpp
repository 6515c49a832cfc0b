#include "notification_hand_over.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

namespace rako::tester {

NotificationHandOver::NotificationHandOver(NotificationSink& sink) : sink_(sink) {}

NotificationHandOver::~NotificationHandOver() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        closed_ = true;
        pending_.clear();
    }
    room_.notify_all();
}

void NotificationHandOver::Send(Notification notification) {
    if (QThread::currentThread() == thread()) {
        HandlePending();
        sink_.OnNotification(notification);
        return;
    }
    bool wake = false;
    {
        std::unique_lock<std::mutex> hold(mutex_);
        ++waiting_senders_;
        room_.wait(hold, [this] { return closed_ || pending_.size() < kCapacity; });
        --waiting_senders_;
        if (closed_) return;
        pending_.push_back(std::move(notification));
        wake = !wake_posted_;
        wake_posted_ = true;
    }
    if (wake) PostWake();
}

void NotificationHandOver::PostWake() {
    QMetaObject::invokeMethod(
        this, [this] { HandleSlice(); }, Qt::QueuedConnection);
}

// One at a time, so that a handler that runs the event loop (and with it a
// later slice) cannot make notifications overtake each other.
std::optional<Notification> NotificationHandOver::TakeNext() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (pending_.empty()) {
        wake_posted_ = false;  // the next send wakes this thread again
        return std::nullopt;
    }
    std::optional<Notification> next(std::move(pending_.front()));
    pending_.pop_front();
    if (waiting_senders_) room_.notify_one();
    return next;
}

void NotificationHandOver::HandlePending() {
    while (std::optional<Notification> next = TakeNext()) sink_.OnNotification(*next);
}

void NotificationHandOver::HandleSlice() {
    QElapsedTimer clock;
    clock.start();
    while (std::optional<Notification> next = TakeNext()) {
        sink_.OnNotification(*next);
        if (clock.elapsed() >= kSliceMs) {
            // Timers and input first; the rest follows in the next slice.
            PostWake();
            return;
        }
    }
}

size_t NotificationHandOver::WaitingSenders() {
    std::lock_guard<std::mutex> hold(mutex_);
    return waiting_senders_;
}

size_t NotificationHandOver::Pending() {
    std::lock_guard<std::mutex> hold(mutex_);
    return pending_.size();
}

}  // namespace rako::tester
