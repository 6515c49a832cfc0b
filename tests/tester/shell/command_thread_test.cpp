// The command thread's intake: while it is busy inside a request, ten
// posts wait in its queue and the eleventh fails at once; requests are
// served in the order they were posted; codes it ignores send nothing.
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <semaphore>

#include "command_thread.h"
#include "notifications.h"
#include "tester_fixture.h"

using namespace rako::tester;

namespace {
// A receiver on its own thread whose handler holds the sender until the
// test lets it go: the command thread is then busy inside a request.
class GatedRecorder : public test::NotificationRecorder {
public:
    intptr_t OnRegisteredMessage(int32_t kind, void* block) override {
        entered.release();
        mayReturn.acquire();
        return NotificationRecorder::OnRegisteredMessage(kind, block);
    }
    std::counting_semaphore<64> entered{0};
    std::counting_semaphore<64> mayReturn{0};
};
}  // namespace

class CommandThreadTest : public QObject {
    Q_OBJECT
private slots:
    void postsWhileTheCommandThreadIsBusy() {
        QThread receiverThread;
        GatedRecorder recorder;
        recorder.moveToThread(&receiverThread);
        receiverThread.start();

        QVERIFY(!PostRequest(LocalRequest(LOCAL_VERSION)));  // not running yet
        StartCommandThread(&recorder);
        // The first request keeps the thread inside its notification.
        QVERIFY(PostRequest(LocalRequest(LOCAL_VERSION)));
        recorder.entered.acquire();

        // Alternating kinds, so that the order shows in what comes back:
        // a version line, then a failure (no connection behind handle 5).
        for (int i = 0; i < 10; ++i) {
            const bool version = i % 2 == 0;
            QVERIFY(PostRequest(version ? LocalRequest(LOCAL_VERSION) : CommandRequest(GEN_HIDE, 5)));
        }
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!PostRequest(LocalRequest(LOCAL_VERSION)));
        QVERIFY2(clock.elapsed() < 400, "the eleventh post fails at once");

        recorder.mayReturn.release(64);
        StopCommandThread();
        QVERIFY(!CommandThreadRunning());

        const auto seen = recorder.taken();
        QCOMPARE(seen.size(), size_t(11));
        QCOMPARE(seen[0].kind, NOTIFY_LOG_LINE);
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(seen[i + 1].kind, i % 2 == 0 ? NOTIFY_LOG_LINE : NOTIFY_FAILED);
        }
        QCOMPARE(seen[1].text, QStringLiteral("RAKO_Version() = (RAKO: V2.07, DRWIRE: V2.07)\n"));
        QCOMPARE(seen[1].level, int32_t(LEVEL_TRACE));
        receiverThread.quit();
        receiverThread.wait();
    }

    void anIgnoredCodeIsTakenWithoutAnyNotification() {
        test::NotificationRecorder recorder;
        StartCommandThread(&recorder);
        for (uint32_t code : {uint32_t(DBG_TIME_INFO), uint32_t(GEN_UI_LOCK), uint32_t(PRJ_CMD_PROGRESS),
                              uint32_t(DBG_SERIAL_GET), uint32_t(DBG_ENUM_SYMTP)}) {
            QVERIFY(PostRequest(CommandRequest(code, 0)));
        }
        QVERIFY(PostRequest(LocalRequest(static_cast<LocalKind>(7))));  // no such local kind
        StopCommandThread();
        QCOMPARE(recorder.count(), size_t(0));
    }
};

QTEST_MAIN(CommandThreadTest)
#include "command_thread_test.moc"
