// The request queue: ten records wait, the eleventh put without wait fails at
// once, records leave in the order they came, a waiting put takes the slot
// that frees.
#include <QElapsedTimer>
#include <QTest>
#include <chrono>
#include <thread>

#include "thread_msg_queue.h"

using namespace rako::tester;

namespace {
RequestRecord numbered(uint32_t n) {
    RequestRecord record = command_request(DBG_TIME_INFO, static_cast<int32_t>(n));
    record.data[kRequestDataSize - 1] = static_cast<unsigned char>(n);  // the last byte travels too
    return record;
}

}  // namespace

class RequestQueueTest : public QObject {
    Q_OBJECT
  private slots:
    void TenFitTheEleventhIsBusyAndOrderIsKept() {
        CThreadMsgQueue queue;
        // Twice round, so that both indexes wrap.
        for (uint32_t round = 0; round < 2; ++round) {
            for (uint32_t i = 0; i < 10; ++i) QCOMPARE(queue.Put(numbered(round * 10 + i), 0), CThreadMsgQueue::kOk);
            QElapsedTimer clock;
            clock.start();
            QCOMPARE(queue.Put(numbered(99), 0), CThreadMsgQueue::kBusy);
            QVERIFY2(clock.elapsed() < 400, "a post without wait never waits for room");
            RequestRecord out;
            for (uint32_t i = 0; i < 10; ++i) {
                QCOMPARE(queue.Take(out), CThreadMsgQueue::kOk);
                QCOMPARE(out.handle, int32_t(round * 10 + i));
                QCOMPARE(out.data[kRequestDataSize - 1], static_cast<unsigned char>(round * 10 + i));
            }
        }
    }

    void ATakeFromAnEmptyQueueGivesUpAfterItsWait() {
        CThreadMsgQueue queue;
        RequestRecord out;
        QCOMPARE(queue.Take(out), CThreadMsgQueue::kBusy);
    }

    void AWaitingPutTakesTheSlotThatFrees() {
        CThreadMsgQueue queue;
        for (uint32_t i = 0; i < 10; ++i) QCOMPARE(queue.Put(numbered(i), 0), CThreadMsgQueue::kOk);
        std::thread taker([&queue] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            RequestRecord out;
            queue.Take(out);
        });
        QCOMPARE(queue.Put(numbered(10), -1), CThreadMsgQueue::kOk);
        taker.join();
    }
};

QTEST_MAIN(RequestQueueTest)
#include "request_queue_test.moc"
