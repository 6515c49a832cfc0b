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
    int pool_port_ = 0;

    CRAKOTesterDlg& OpenDialog() {
        dialog_ = std::make_unique<CRAKOTesterDlg>();
        dialog_->Context().Commands().SetPortPool(pool_port_, pool_port_);
        dialog_->Create();
        return *dialog_;
    }
    CConnectionDlg& Page() const { return *dialog_->ConnectionPage(); }
    const CRurudozSLOGBox& Log() const { return *dialog_->MainLog(); }

    // Auto-start launches the simulated IDE on a port of the test's own.
    void LaunchSimulatedIde() {
        settings::write_int(QStringLiteral("Connection"), QStringLiteral("Auto"), 1);
        settings::write_string(QStringLiteral("Connection"), QStringLiteral("AppCmd"), test::simulated_ide_program());
    }

  private slots:
    void init() {
        settings_ = std::make_unique<test::TemporarySettings>();
        pool_port_ = test::free_loopback_port();
        QVERIFY(pool_port_ > 0);
    }
    void cleanup() {
        dialog_.reset();
        settings_.reset();
        set_file_dialog_handler({});
        settings::set_write_observer({});
    }

    void RetriesEverySecondWithoutLogEntriesUntilTheIdeListens() {
        const int port = test::free_loopback_port();
        settings_->ConnectManuallyTo(port);
        OpenDialog();
        auto* timer = Page().findChild<QTimer*>(QStringLiteral("connectTimer"));
        QVERIFY2(timer->isActive(), "the first attempt waits for the timer");
        QElapsedTimer since_start;
        since_start.start();
        QVERIFY2(test::shorten_connect_timer(Page()), "the first attempt waits a second");
        QSignalSpy attempts(timer, &QTimer::timeout);
        QVERIFY(attempts.wait(kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(attempts.count(), 3, kWaitMs);
        // Coarse timers may fire up to 5 % early.
        QVERIFY2(since_start.elapsed() >= 3 * test::kShortConnectTimerMs * 95 / 100, "one attempt per interval");
        QTRY_COMPARE_WITH_TIMEOUT(status_text(*dialog_), QStringLiteral("Not Connected\n"), kWaitMs);
        QCOMPARE(test::entry_texts(Log()), QStringList{QStringLiteral("RAKO TESTER LOG")});

        // Once something listens there, the next attempt connects.
        QProcess listener;
        listener.start(test::simulated_ide_program(), {QStringLiteral("-s%1").arg(port)});
        QVERIFY(listener.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(test::has_entry_starting_with(Log(), connected_line(port)), kWaitMs);
        dialog_.reset();
        listener.kill();
        listener.waitForFinished();
    }

    void AClickOnAutoStartOrANewModeReconnects() {
        test::SimulatedIde ide;
        QVERIFY(ide.Start());
        settings_->ConnectManuallyTo(ide.Port());
        settings::write_string(QStringLiteral("Connection"), QStringLiteral("AppCmd"), test::simulated_ide_program());
        OpenDialog();
        QVERIFY(test::shorten_connect_timer(Page()));
        QTRY_VERIFY_WITH_TIMEOUT(test::has_entry_starting_with(Log(), connected_line(ide.Port())), kWaitMs);

        // Auto-start on: the manual connection closes, the tester launches its own IDE.
        Page().ControlAs<QCheckBox>(CConnectionDlg::kAutoStartBox)->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            test::count_entries_starting_with(Log(), QStringLiteral("Disconnected from Dralo (Handle: 0)")), 1,
            kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(test::has_entry_starting_with(Log(), connected_line(pool_port_)), kWaitMs);
        QCOMPARE(test::child_processes(QStringLiteral("rako-sim")).size(), 2);  // the test's and the tester's

        // A new mode: closed and opened again, with the IDE started in that mode.
        auto* modes = Page().ControlAs<QComboBox>(CConnectionDlg::kModeList);
        QTest::keyClick(modes, Qt::Key_Down);
        QCOMPARE(modes->currentIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(
            test::count_entries_starting_with(Log(), QStringLiteral("Disconnected from Dralo (Handle: 0)")), 2,
            kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(test::count_entries_starting_with(Log(), connected_line(pool_port_)), 2, kWaitMs);
        dialog_.reset();
        QCOMPARE(QSettings(QStringLiteral("Ostrel"), settings::application_key()).value("Connection/Mode").toInt(), 1);
    }

    void AStoredModeOutsideTheListFailsEveryAttemptUntilAModeIsChosen() {
        LaunchSimulatedIde();
        settings::write_int(QStringLiteral("Connection"), QStringLiteral("Mode"), 7);
        OpenDialog();
        QVERIFY(test::shorten_connect_timer(Page()));
        auto* modes = Page().ControlAs<QComboBox>(CConnectionDlg::kModeList);
        QCOMPARE(modes->currentIndex(), -1);
        QSignalSpy attempts(Page().findChild<QTimer*>(QStringLiteral("connectTimer")), &QTimer::timeout);
        QTRY_VERIFY_WITH_TIMEOUT(attempts.count() >= 2, kWaitMs);
        QCOMPARE(status_text(*dialog_), QStringLiteral("Not Connected\n"));
        QVERIFY2(test::child_processes(QStringLiteral("rako-sim")).isEmpty(),
                 "the library refuses the mode before launching");

        modes->setFocus();
        QTest::keyClick(modes, Qt::Key_Home);  // to the first item
        QCOMPARE(modes->currentIndex(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(test::has_entry_starting_with(Log(), connected_line(pool_port_)), kWaitMs);
    }

    void AStoredModeOutsideTheListIsStoredBackUnchanged() {
        settings::write_int(QStringLiteral("Connection"), QStringLiteral("Mode"), 7);
        OpenDialog();
        Page().StopConnectTimer();
        Page().ControlAs<QCheckBox>(CConnectionDlg::kAutoStartBox)->click();  // commits every control
        Page().StopConnectTimer();
        dialog_.reset();
        QCOMPARE(QSettings(QStringLiteral("Ostrel"), settings::application_key()).value("Connection/Mode").toInt(), 7);
    }

    void TheBrowseButtonPicksTheProgramIntoTheCommandBox() {
        const QString chosen = test::simulated_ide_program();
        FileOpenRequest asked;
        set_file_dialog_handler([&](const FileOpenRequest& request) -> std::optional<QString> {
            asked = request;
            return chosen;
        });
        settings::write_string(QStringLiteral("Connection"), QStringLiteral("AppCmd"), QStringLiteral("/usr/bin/true"));
        OpenDialog();
        Page().StopConnectTimer();
        Page().ControlAs<QPushButton>(CConnectionDlg::kBrowseButton)->click();
        QCOMPARE(Page().ControlAs<QLineEdit>(CConnectionDlg::kCommandBox)->text(), chosen);
        QCOMPARE(asked.initial_folder, QStringLiteral("/usr/bin"));
        QCOMPARE(name_filters(asked.filter), QStringList{QStringLiteral("All Files (*)")});

        // Cancelled: the box keeps its text. Like a typed path, the choice
        // is stored only once committed.
        set_file_dialog_handler([](const FileOpenRequest&) { return std::optional<QString>(); });
        Page().ControlAs<QPushButton>(CConnectionDlg::kBrowseButton)->click();
        QCOMPARE(Page().ControlAs<QLineEdit>(CConnectionDlg::kCommandBox)->text(), chosen);
        dialog_.reset();
        QCOMPARE(QSettings(QStringLiteral("Ostrel"), settings::application_key()).value("Connection/AppCmd").toString(),
                 QStringLiteral("/usr/bin/true"));
    }

    void TheHiddenButtonsStayHiddenAndTheLayoutIsClean() {
        OpenDialog();
        Page().StopConnectTimer();
        dialog_->show();
        for (int id : {1005, 1085, 1086, 1087, 1088, 1089, 1090, 1091, 1092, 1093, 1094}) {
            QWidget* button = Page().Control(id);
            QVERIFY(button && button->isHidden());
            QCOMPARE(button->accessibleDescription(), QString::number(id));
        }
        QCOMPARE(test::layout_faults(Page()), QStringList());
        QCOMPARE(test::layout_faults(*dialog_), QStringList());
    }

    void SettingsAreWrittenAtTheEndInTheirOrderAfterTheLibraryIsShutDown() {
        QStringList written;
        settings::set_write_observer([this, &written](const QString& section, const QString& name) {
            written << section + QLatin1Char('/') + name +
                           (dialog_ && dialog_->Context().Commands().Running() ? QStringLiteral(" (running)")
                                                                               : QString());
        });
        OpenDialog();
        Page().StopConnectTimer();
        QVERIFY(written.isEmpty());
        dialog_->done(0);
        dialog_.reset();
        QCOMPARE(written, (QStringList{"LogControl/Raw", "LogControl/Trace", "Connection/Auto", "Connection/AppCmd",
                                       "Connection/Mode", "Connection/Port"}));
    }
};

QTEST_MAIN(ConnectionPageTest)
#include "connection_page_test.moc"
