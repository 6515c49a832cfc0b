// The command thread: it makes every library call of the tester (the window
// title's version query and the build cancel excepted). Windows post request
// records without waiting; results and notifications come back to the
// windows through the notification hand-over.
#pragma once

#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "notifications.h"
#include "request_record.h"

namespace rako::tester {

class CThreadMsgQueue;
class NotificationHandOver;

class CommandThread {
  public:
    CommandThread();
    ~CommandThread();  // stops the thread

    // Starts the thread with its request queue; its notifications (and
    // those of the library's callbacks) go to hand_over. Does nothing when
    // it is already running.
    void Start(NotificationHandOver& hand_over);

    // Posts LOCAL_STOP behind the records already queued and returns once
    // the thread has served them, shut the library down and its last
    // notifications have been handled. The calling (GUI) thread keeps
    // handling notifications meanwhile. Does nothing when not running.
    void Stop();

    bool Running() const { return running_; }
    // Whether the thread is inside a request, and which command that is.
    std::optional<uint32_t> Serving() const;

    // The ports from which the library picks one for each IDE it launches,
    // 5101 to 5110 unless set otherwise (tests and the screenshot tour use
    // free ports of their own); applies from the next start.
    void SetPortPool(int32_t low, int32_t high) { pool_ = {low, high}; }

    // Copies the record into the request queue and returns its ticket. None
    // when the thread is not running or no slot frees within wait_ms; windows
    // post with 0, so a full queue fails at once and the request is dropped.
    std::optional<RequestTicket> Post(const RequestRecord& record, int32_t wait_ms = 0);

    // Replaces the request queue by a function that takes each posted record
    // and says whether the post succeeded (tests of the pages, which check
    // what they post); tickets then count from 1 again. An empty function
    // restores the queue.
    void SetPostHandler(std::function<bool(const RequestRecord&)> handler);

  private:
    void Run(CThreadMsgQueue& queue);

    struct PortPool {
        int32_t low = 5101;
        int32_t high = 5110;
    } pool_;
    std::unique_ptr<CThreadMsgQueue> queue_;
    std::unique_ptr<QThread> thread_;
    NotificationHandOver* hand_over_ = nullptr;
    bool running_ = false;
    std::atomic<bool> ended_{false};
    // The command being served, kNotServing between requests.
    static constexpr int64_t kNotServing = -1;
    std::atomic<int64_t> serving_{kNotServing};
    std::function<bool(const RequestRecord&)> post_handler_;
    RequestTicket handler_tickets_ = 0;
};

}  // namespace rako::tester
