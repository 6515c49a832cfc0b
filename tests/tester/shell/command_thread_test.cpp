// The command thread's intake and its hand-over: while it is busy inside a
// request, ten posts wait in its queue and the eleventh fails at once;
// requests are served in the order they were posted; a sender runs at most
// the hand-over's capacity ahead of the windows, and nothing it sends is
// lost or reordered; codes it ignores send nothing; a library that does not
// start says so in the log.
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <semaphore>

#include "notification_hand_over.h"
#include "tester_context.h"
#include "tester_fixture.h"

using namespace rako::tester;

namespace {
// A sink whose handler holds the windows' side until the test lets it go.
class GatedRecorder : public test::NotificationRecorder {
  public:
    void OnNotification(Notification& notification) override {
        entered.release();
        may_return.acquire();
        NotificationRecorder::OnNotification(notification);
    }
    std::counting_semaphore<1 << 20> entered{0};
    std::counting_semaphore<1 << 20> may_return{0};
};

bool is_version_line(const Notification& n) {
    return test::line_text(n) == QStringLiteral("RAKO_Version() = (RAKO: V2.07, DRWIRE: V2.07)\n");
}
}  // namespace

class CommandThreadTest : public QObject {
    Q_OBJECT
  private slots:
    void PostsWhileTheCommandThreadIsBusy() {
        // The windows' side runs on a thread of its own, held in its first
        // notification; the command thread then fills the hand-over and
        // waits in its next send.
        QThread windows;
        GatedRecorder recorder;
        TesterContext context(recorder);
        context.HandOver().moveToThread(&windows);
        windows.start();
        NotificationHandOver& hand_over = context.HandOver();

        QVERIFY(!context.PostRequest(local_request(LOCAL_VERSION)));  // not running yet
        context.StartCommandThread();
        QVERIFY(context.PostRequest(local_request(LOCAL_VERSION)));
        recorder.entered.acquire();
        const size_t to_fill = NotificationHandOver::kCapacity + 1;
        for (size_t i = 0; i < to_fill; ++i) QVERIFY(context.Commands().Post(local_request(LOCAL_VERSION), 10000));
        QTRY_COMPARE_WITH_TIMEOUT(hand_over.WaitingSenders(), size_t(1), 10000);
        QCOMPARE(hand_over.Pending(), NotificationHandOver::kCapacity);

        // Alternating kinds, so that the order shows in what comes back:
        // a version line, then a failure (no connection behind handle 5).
        for (int i = 0; i < 10; ++i) {
            const bool version = i % 2 == 0;
            QVERIFY(context.PostRequest(version ? local_request(LOCAL_VERSION) : command_request(GEN_HIDE, 5)));
        }
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!context.PostRequest(local_request(LOCAL_VERSION)));
        QVERIFY2(clock.elapsed() < 400, "the eleventh post fails at once");

        recorder.may_return.release(1 << 19);
        QMetaObject::invokeMethod(
            &hand_over, [&] { hand_over.moveToThread(QCoreApplication::instance()->thread()); },
            Qt::BlockingQueuedConnection);
        context.StopCommandThread();
        QVERIFY(!context.Commands().Running());

        const auto seen = recorder.Taken();
        const size_t versions = 1 + to_fill;
        QCOMPARE(seen.size(), versions + 10);  // the failures bring no error line: no record for handle 5
        for (size_t i = 0; i < versions; ++i) QVERIFY(is_version_line(seen[i]));
        QCOMPARE(std::get<LogLine>(seen[0]).level, int32_t(LEVEL_TRACE));
        for (int i = 0; i < 10; ++i) {
            const Notification& n = seen[versions + size_t(i)];
            QVERIFY2(i % 2 == 0 ? is_version_line(n) : std::holds_alternative<Failed>(n),
                     qPrintable(QString::number(i)));
        }
        windows.quit();
        windows.wait();
    }

    void AnIgnoredCodeIsTakenWithoutAnyNotification() {
        test::NotificationRecorder recorder;
        TesterContext context(recorder);
        context.StartCommandThread();
        for (uint32_t code : {uint32_t(DBG_TIME_INFO), uint32_t(GEN_UI_LOCK), uint32_t(PRJ_CMD_PROGRESS),
                              uint32_t(DBG_SERIAL_GET), uint32_t(DBG_ENUM_SYMTP)}) {
            QVERIFY(context.PostRequest(command_request(code, 0)));
        }
        QVERIFY(context.PostRequest(local_request(static_cast<LocalKind>(7))));  // no such local kind
        context.StopCommandThread();
        QCOMPARE(recorder.Count(), size_t(0));
    }

    // Each answer carries the ticket of the request it answers.
    void AnswersCarryTheirRequestsTicket() {
        test::NotificationRecorder recorder;
        TesterContext context(recorder);
        context.StartCommandThread();
        const std::optional<RequestTicket> first = context.Commands().Post(command_request(GEN_HIDE, 5));
        const std::optional<RequestTicket> second = context.Commands().Post(command_request(DBG_MEM_READ, 6));
        QVERIFY(first && second && *second == *first + 1);
        context.StopCommandThread();
        std::vector<RequestTicket> failed;
        for (const Notification& n : recorder.Taken()) {
            if (const auto* f = std::get_if<Failed>(&n)) failed.push_back(f->ticket);
        }
        QCOMPARE(failed, (std::vector<RequestTicket>{*first, *second}));
    }

    void ALibraryThatDoesNotStartSaysSo() {
        test::NotificationRecorder recorder;
        TesterContext context(recorder);
        context.Commands().SetPortPool(5110, 5101);  // not a range
        context.StartCommandThread();
        context.StopCommandThread();
        const auto seen = recorder.Taken();
        QVERIFY(!seen.empty());
        QCOMPARE(std::get<LogLine>(seen[0]).level, int32_t(LEVEL_ERROR));
        QCOMPARE(test::line_text(seen[0]), QStringLiteral("Error occurred: RAKO_Init(5110, 5101) = RAKO_STATUS_FAILED\n"
                                                          "Error detail  : ") +
                                               QString::fromLatin1(RAKO_StatusText(RAKO_STATUS_FAILED)) +
                                               QLatin1Char('\n'));
    }
};

QTEST_MAIN(CommandThreadTest)
#include "command_thread_test.moc"
