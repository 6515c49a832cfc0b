#include "command_thread.h"

#include <QCoreApplication>

#include "RAKO.h"
#include "command_dispatch.h"
#include "dialog_layer/message_pump.h"
#include "notification_hand_over.h"
#include "thread_msg_queue.h"

namespace rako::tester {

namespace {
// How long the stop waits for room before it handles events again.
constexpr int32_t kStopPutSliceMs = 10;

// Wakes the GUI thread, which may be waiting for the end in the pump.
void wake_gui_thread() {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] {}, Qt::QueuedConnection);
}
}  // namespace

CommandThread::CommandThread() = default;

CommandThread::~CommandThread() { Stop(); }

void CommandThread::Run(CThreadMsgQueue& queue) {
    const int32_t status = RAKO_Init(pool_.low, pool_.high);
    // A library that did not start refuses every call after this; the user
    // learns why here rather than from the first failed command.
    if (status != RAKO_STATUS_SUCCESS) log_start_failure(status, pool_.low, pool_.high);
    auto record = std::make_unique<RequestRecord>();
    for (;;) {
        RequestTicket ticket = 0;
        if (queue.Take(*record, &ticket) != CThreadMsgQueue::kOk) continue;
        serving_ = record->command == NULL_CMD ? int64_t(NULL_CMD) : int64_t(record->command);
        const bool go_on = serve_request(*record, ticket);
        serving_ = kNotServing;
        if (!go_on) break;
    }
    RAKO_UnInit();
    ended_ = true;
    wake_gui_thread();
}

void CommandThread::Start(NotificationHandOver& hand_over) {
    if (running_) return;
    hand_over_ = &hand_over;
    set_notification_target(&hand_over);
    queue_ = std::make_unique<CThreadMsgQueue>();
    ended_ = false;
    thread_.reset(QThread::create([this, queue = queue_.get()] { Run(*queue); }));
    thread_->start();
    running_ = true;
}

void CommandThread::Stop() {
    if (!running_) return;
    const RequestRecord stop = local_request(LOCAL_STOP);
    while (!ended_ && queue_->Put(stop, kStopPutSliceMs) != CThreadMsgQueue::kOk) run_message_pump();
    pump_messages_until([this] { return ended_.load(); });
    thread_->wait();
    // What the library said last (its shutdown's lines among it).
    hand_over_->HandlePending();
    set_notification_target(nullptr);
    thread_.reset();
    queue_.reset();
    running_ = false;
}

std::optional<uint32_t> CommandThread::Serving() const {
    const int64_t code = serving_;
    if (code == kNotServing) return std::nullopt;
    return uint32_t(code);
}

void CommandThread::SetPostHandler(std::function<bool(const RequestRecord&)> handler) {
    post_handler_ = std::move(handler);
    handler_tickets_ = 0;
}

std::optional<RequestTicket> CommandThread::Post(const RequestRecord& record, int32_t wait_ms) {
    if (post_handler_) {
        if (!post_handler_(record)) return std::nullopt;
        return ++handler_tickets_;
    }
    if (!running_ || !queue_) return std::nullopt;
    RequestTicket ticket = 0;
    if (queue_->Put(record, wait_ms, &ticket) != CThreadMsgQueue::kOk) return std::nullopt;
    return ticket;
}

}  // namespace rako::tester
