// The hand-over of notifications from the command thread and the library's
// threads to the thread of the windows. It keeps what a synchronous send
// guarantees (notifications are handled one at a time, in the order they
// were sent, none is lost, and a sender never runs more than kCapacity
// notifications ahead of the windows) without a thread switch per
// notification: senders append to a bounded queue and wake the windows'
// thread once, which then handles everything waiting in slices short enough
// for its timers and input to run in between.
#pragma once

#include <QObject>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "notifications.h"

namespace rako::tester {

// What handles the notifications: the main dialog, or a test's recorder.
class NotificationSink {
  public:
    virtual ~NotificationSink() = default;
    // Runs on the hand-over's thread, one notification at a time.
    virtual void OnNotification(Notification& notification) = 0;
};

class NotificationHandOver : public QObject {
  public:
    static constexpr size_t kCapacity = 1024;
    // How long the windows' thread handles notifications before it lets its
    // other events run.
    static constexpr int kSliceMs = 4;

    // Lives on the thread that creates it (move it to the sink's thread).
    explicit NotificationHandOver(NotificationSink& sink);
    // Notifications still waiting are dropped; blocked senders return.
    ~NotificationHandOver() override;

    // Any thread. Waits only while kCapacity notifications wait. On the
    // hand-over's own thread it handles what waits and then this one at
    // once, so nothing overtakes.
    void Send(Notification notification);

    // On the hand-over's thread: handles everything waiting now.
    void HandlePending();

    // For tests: senders waiting for room, and notifications waiting.
    size_t WaitingSenders();
    size_t Pending();

  private:
    std::optional<Notification> TakeNext();
    void HandleSlice();
    void PostWake();

    NotificationSink& sink_;
    std::mutex mutex_;
    std::condition_variable room_;
    std::deque<Notification> pending_;
    size_t waiting_senders_ = 0;
    bool wake_posted_ = false;
    bool closed_ = false;
};

}  // namespace rako::tester
