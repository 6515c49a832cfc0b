// The connection cycle as the user sees it: the first attempt a second after
// start, quiet retries at that interval while nothing listens (seen with the
// interval shortened), a click on the
// auto-start box or a new mode closing and reopening the connection, a stored
// mode that names no list item, the "..." button, and the order in which the
// settings are written at the end.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "command_thread.h"
#include "connection_dialog.h"
#include "dialog_layer/file_dialog.h"
#include "dialog_layer/settings_store.h"
#include "main_dialog.h"
#include "rurudozs_log_box.h"
#include "tester_fixture.h"

using namespace rako::tester;

namespace {
constexpr int kWaitMs = 20000;

QString status_text(const CRAKOTesterDlg& dialog) {
    return dialog.ControlAs<QLabel>(CRAKOTesterDlg::kStatusText)->text();
}
QString connected_line(int port) { return QStringLiteral("Connected to Dralo (Handle: 0, Port: %1)").arg(port); }

}  // namespace

class ConnectionPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TemporarySettings> settings_;
    std::unique_ptr<CRAKOTesterDlg> dialog_;
    int poolPort_ = 0;

    CRAKOTesterDlg& open_dialog() {
        dialog_ = std::make_unique<CRAKOTesterDlg>();
        dialog_->Context().Commands().SetPortPool(poolPort_, poolPort_);
        dialog_->Create();
        return *dialog_;
    }
    CConnectionDlg& page() const { return *dialog_->ConnectionPage(); }
    const CRurudozSLOGBox& log() const { return *dialog_->MainLog(); }

    // Auto-start launches the simulated IDE on a port of the test's own.
    void launch_simulated_ide() {
        settings::WriteInt(QStringLiteral("Connection"), QStringLiteral("Auto"), 1);
        settings::WriteString(QStringLiteral("Connection"), QStringLiteral("AppCmd"), test::SimulatedIdeProgram());
    }

  private slots:
    void init() {
        settings_ = std::make_unique<test::TemporarySettings>();
        poolPort_ = test::FreeLoopbackPort();
        QVERIFY(poolPort_ > 0);
    }
    void cleanup() {
        dialog_.reset();
        settings_.reset();
        SetFileDialogHandler({});
        settings::SetWriteObserver({});
    }

    void retriesEverySecondWithoutLogEntriesUntilTheIdeListens() {
        const int port = test::FreeLoopbackPort();
        settings_->connectManuallyTo(port);
        open_dialog();
        auto* timer = page().findChild<QTimer*>(QStringLiteral("connectTimer"));
        QVERIFY2(timer->isActive(), "the first attempt waits for the timer");
        QElapsedTimer sinceStart;
        sinceStart.start();
        QVERIFY2(test::ShortenConnectTimer(page()), "the first attempt waits a second");
        QSignalSpy attempts(timer, &QTimer::timeout);
        QVERIFY(attempts.wait(kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(attempts.count(), 3, kWaitMs);
        // Coarse timers may fire up to 5 % early.
        QVERIFY2(sinceStart.elapsed() >= 3 * test::kShortConnectTimerMs * 95 / 100, "one attempt per interval");
        QTRY_COMPARE_WITH_TIMEOUT(status_text(*dialog_), QStringLiteral("Not Connected\n"), kWaitMs);
        QCOMPARE(test::EntryTexts(log()), QStringList{QStringLiteral("RAKO TESTER LOG")});

        // Once something listens there, the next attempt connects.
        QProcess listener;
        listener.start(test::SimulatedIdeProgram(), {QStringLiteral("-s%1").arg(port)});
        QVERIFY(listener.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(test::HasEntryStartingWith(log(), connected_line(port)), kWaitMs);
        dialog_.reset();
        listener.kill();
        listener.waitForFinished();
    }

    void aClickOnAutoStartOrANewModeReconnects() {
        test::SimulatedIde ide;
        QVERIFY(ide.start());
        settings_->connectManuallyTo(ide.port());
        settings::WriteString(QStringLiteral("Connection"), QStringLiteral("AppCmd"), test::SimulatedIdeProgram());
        open_dialog();
        QVERIFY(test::ShortenConnectTimer(page()));
        QTRY_VERIFY_WITH_TIMEOUT(test::HasEntryStartingWith(log(), connected_line(ide.port())), kWaitMs);

        // Auto-start on: the manual connection closes, the tester launches its own IDE.
        page().ControlAs<QCheckBox>(CConnectionDlg::kAutoStartBox)->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            test::CountEntriesStartingWith(log(), QStringLiteral("Disconnected from Dralo (Handle: 0)")), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(test::HasEntryStartingWith(log(), connected_line(poolPort_)), kWaitMs);
        QCOMPARE(test::ChildProcesses(QStringLiteral("rako-sim")).size(), 2);  // the test's and the tester's

        // A new mode: closed and opened again, with the IDE started in that mode.
        auto* modes = page().ControlAs<QComboBox>(CConnectionDlg::kModeList);
        QTest::keyClick(modes, Qt::Key_Down);
        QCOMPARE(modes->currentIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(
            test::CountEntriesStartingWith(log(), QStringLiteral("Disconnected from Dralo (Handle: 0)")), 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(test::CountEntriesStartingWith(log(), connected_line(poolPort_)), 2, kWaitMs);
        dialog_.reset();
        QCOMPARE(QSettings(QStringLiteral("Ostrel"), settings::ApplicationKey()).value("Connection/Mode").toInt(), 1);
    }

    void aStoredModeOutsideTheListFailsEveryAttemptUntilAModeIsChosen() {
        launch_simulated_ide();
        settings::WriteInt(QStringLiteral("Connection"), QStringLiteral("Mode"), 7);
        open_dialog();
        QVERIFY(test::ShortenConnectTimer(page()));
        auto* modes = page().ControlAs<QComboBox>(CConnectionDlg::kModeList);
        QCOMPARE(modes->currentIndex(), -1);
        QSignalSpy attempts(page().findChild<QTimer*>(QStringLiteral("connectTimer")), &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(attempts.count() >= 2, kWaitMs);
        QCOMPARE(status_text(*dialog_), QStringLiteral("Not Connected\n"));
        QVERIFY2(test::ChildProcesses(QStringLiteral("rako-sim")).isEmpty(),
                 "the library refuses the mode before launching");

        modes->setFocus();
        QTest::keyClick(modes, Qt::Key_Home);  // to the first item
        QCOMPARE(modes->currentIndex(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(test::HasEntryStartingWith(log(), connected_line(poolPort_)), kWaitMs);
    }

    void aStoredModeOutsideTheListIsStoredBackUnchanged() {
        settings::WriteInt(QStringLiteral("Connection"), QStringLiteral("Mode"), 7);
        open_dialog();
        page().StopConnectTimer();
        page().ControlAs<QCheckBox>(CConnectionDlg::kAutoStartBox)->click();  // commits every control
        page().StopConnectTimer();
        dialog_.reset();
        QCOMPARE(QSettings(QStringLiteral("Ostrel"), settings::ApplicationKey()).value("Connection/Mode").toInt(), 7);
    }

    void theBrowseButtonPicksTheProgramIntoTheCommandBox() {
        const QString chosen = test::SimulatedIdeProgram();
        FileOpenRequest asked;
        SetFileDialogHandler([&](const FileOpenRequest& request) -> std::optional<QString> {
            asked = request;
            return chosen;
        });
        settings::WriteString(QStringLiteral("Connection"), QStringLiteral("AppCmd"), QStringLiteral("/usr/bin/true"));
        open_dialog();
        page().StopConnectTimer();
        page().ControlAs<QPushButton>(CConnectionDlg::kBrowseButton)->click();
        QCOMPARE(page().ControlAs<QLineEdit>(CConnectionDlg::kCommandBox)->text(), chosen);
        QCOMPARE(asked.initialFolder, QStringLiteral("/usr/bin"));
        QCOMPARE(NameFilters(asked.filter), QStringList{QStringLiteral("All Files (*)")});

        // Cancelled: the box keeps its text. Like a typed path, the choice
        // is stored only once committed.
        SetFileDialogHandler([](const FileOpenRequest&) { return std::optional<QString>(); });
        page().ControlAs<QPushButton>(CConnectionDlg::kBrowseButton)->click();
        QCOMPARE(page().ControlAs<QLineEdit>(CConnectionDlg::kCommandBox)->text(), chosen);
        dialog_.reset();
        QCOMPARE(QSettings(QStringLiteral("Ostrel"), settings::ApplicationKey()).value("Connection/AppCmd").toString(),
                 QStringLiteral("/usr/bin/true"));
    }

    void theHiddenButtonsStayHiddenAndTheLayoutIsClean() {
        open_dialog();
        page().StopConnectTimer();
        dialog_->show();
        for (int id : {1005, 1085, 1086, 1087, 1088, 1089, 1090, 1091, 1092, 1093, 1094}) {
            QWidget* button = page().Control(id);
            QVERIFY(button && button->isHidden());
            QCOMPARE(button->accessibleDescription(), QString::number(id));
        }
        QCOMPARE(test::LayoutFaults(page()), QStringList());
        QCOMPARE(test::LayoutFaults(*dialog_), QStringList());
    }

    void settingsAreWrittenAtTheEndInTheirOrderAfterTheLibraryIsShutDown() {
        QStringList written;
        settings::SetWriteObserver([this, &written](const QString& section, const QString& name) {
            written << section + QLatin1Char('/') + name +
                           (dialog_ && dialog_->Context().Commands().Running() ? QStringLiteral(" (running)")
                                                                               : QString());
        });
        open_dialog();
        page().StopConnectTimer();
        QVERIFY(written.isEmpty());
        dialog_->done(0);
        dialog_.reset();
        QCOMPARE(written, (QStringList{"LogControl/Raw", "LogControl/Trace", "Connection/Auto", "Connection/AppCmd",
                                       "Connection/Mode", "Connection/Port"}));
    }
};

QTEST_MAIN(ConnectionPageTest)
#include "connection_page_test.moc"
