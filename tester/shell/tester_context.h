// What the main dialog and its pages share, handed to each of them: the
// command thread that makes the library calls, the hand-over that brings
// its notifications (and the library's) to the windows, the results that
// pages wait for, and the connection their requests go to.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "command_thread.h"
#include "completion.h"
#include "notification_hand_over.h"
#include "request_record.h"

namespace rako::tester {

class TesterContext {
  public:
    // The hand-over lives on the calling (GUI) thread and delivers to sink.
    explicit TesterContext(NotificationSink& sink);
    ~TesterContext();  // stops the command thread

    CommandThread& Commands() { return commands_; }
    NotificationHandOver& HandOver() { return hand_over_; }
    Completions& Results() { return results_; }

    // Starts and stops the command thread with this context's hand-over.
    void StartCommandThread() { commands_.Start(hand_over_); }
    void StopCommandThread() { commands_.Stop(); }

    // Posts without waiting; false when the request was dropped.
    bool PostRequest(const RequestRecord& record) { return commands_.Post(record).has_value(); }
    // Posts and handles events until the request's own answer is there; a
    // request that cannot be posted counts as failed.
    Completion PostAndWait(const RequestRecord& record);

    // The handle of the last successful connection; -1 before the first.
    int32_t CurrentHandle() const { return connection_handle_; }
    void SetCurrentHandle(int32_t handle) { connection_handle_ = handle; }

    // Closes the current connection and opens a new one a second later
    // (the Connection page's cycle, which registers itself here).
    void StartReconnectCycle() const {
        if (reconnect_) reconnect_();
    }
    void SetReconnectCycle(std::function<void()> reconnect) { reconnect_ = std::move(reconnect); }

  private:
    NotificationHandOver hand_over_;
    CommandThread commands_;
    Completions results_;
    int32_t connection_handle_ = -1;
    std::function<void()> reconnect_;
};

}  // namespace rako::tester
