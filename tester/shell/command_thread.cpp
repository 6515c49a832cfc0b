#include "command_thread.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <memory>

#include "RAKO.h"
#include "command_dispatch.h"
#include "notifications.h"
#include "platform/message_pump.h"
#include "thread_msg_queue.h"

namespace rako::tester {

namespace {
struct PortPool {
    int32_t low = 5101;
    int32_t high = 5110;
};
PortPool g_portPool;
// How long the stop waits for room before it handles events again.
constexpr int32_t kStopPutSliceMs = 10;

// The command thread's context: written before the thread starts, only read
// afterwards.
struct Context {
    std::unique_ptr<CThreadMsgQueue> queue;
    std::unique_ptr<QThread> thread;
    bool running = false;
    std::atomic<bool> ended{false};
};
Context g_context;
std::function<bool(const RequestRecord&)> g_postHandler;

// Marks the end and wakes the thread that may be waiting for it in the pump.
void announce_end() {
    g_context.ended = true;
    if (QCoreApplication* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
}

int run(CThreadMsgQueue* queue, PortPool pool) {
    if (!queue || !NotifyReceiver()) {
        announce_end();
        return -1;
    }
    RAKO_Init(pool.low, pool.high);
    auto record = std::make_unique<RequestRecord>();
    for (;;) {
        if (queue->Take(*record) != CThreadMsgQueue::kOk) continue;
        if (!ServeRequest(*record)) break;
    }
    RAKO_UnInit();
    announce_end();
    return 0;
}
}  // namespace

void StartCommandThread(MessageReceiver* receiver) {
    if (g_context.running) return;
    SetNotifyReceiver(receiver);
    g_context.queue = std::make_unique<CThreadMsgQueue>();
    g_context.ended = false;
    CThreadMsgQueue* queue = g_context.queue.get();
    g_context.thread.reset(QThread::create([queue, pool = g_portPool] { run(queue, pool); }));
    g_context.thread->start();
    g_context.running = true;
}

void SetPortPool(int32_t low, int32_t high) { g_portPool = {low, high}; }

void StopCommandThread() {
    if (!g_context.running) return;
    const RequestRecord stop = LocalRequest(LOCAL_STOP);
    // A thread that ended at its start takes nothing, so its queue may be full.
    while (!g_context.ended && g_context.queue->Put(stop, kStopPutSliceMs) != CThreadMsgQueue::kOk) RunMessagePump();
    PumpMessagesUntil([] { return g_context.ended.load(); });
    g_context.thread->wait();
    g_context.thread.reset();
    g_context.queue.reset();
    g_context.running = false;
}

bool CommandThreadRunning() { return g_context.running; }

void SetPostHandler(std::function<bool(const RequestRecord&)> handler) { g_postHandler = std::move(handler); }

bool PostRequest(const RequestRecord& record, int32_t waitMs) {
    if (g_postHandler) return g_postHandler(record);
    if (!g_context.running || !g_context.queue) return false;
    return g_context.queue->Put(record, waitMs) == CThreadMsgQueue::kOk;
}

}  // namespace rako::tester
