// The whole tester with its pages against the simulated IDE: "Exit Dralo"
// ends the IDE that the tester launched and the tester launches a new one
// and connects again; the running example program's agent messages show in
// the Vantor page and never in the main log.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command_thread.h"
#include "dialog_layer/settings_store.h"
#include "general_page.h"
#include "main_dialog.h"
#include "register_tabs.h"
#include "rurudozs_log_box.h"
#include "tab_container.h"
#include "tester_fixture.h"
#include "vantor_page.h"

using namespace rako::tester;

namespace {
// Runs the real dialog against a simulated IDE that it launches by itself, and judges the outcome
// by log entries and child processes. StartTester prepares settings, port and dialog and returns
// once the log reports the connection, so each test calls it before touching a page. One test then
// makes the IDE exit and expects a second connection, the other drives a debug session and checks
// which log each entry lands in. The limit here bounds every wait; a wait ends as soon as its
// condition holds.
constexpr int kWaitMs = 30000;

}  // namespace

class TesterPagesSessionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TemporarySettings> settings_;
    std::unique_ptr<CRAKOTesterDlg> dialog_;
    // The single port of the pool, picked anew for each test and part of the expected connection
    // line.
    int pool_port_ = 0;

    const CRurudozSLOGBox& Log() const { return *dialog_->MainLog(); }
    QString ConnectedLine() const { return QStringLiteral("Connected to Dralo (Handle: 0, Port: %1)").arg(pool_port_); }

    // The tester as a first start would run it, launching the simulated IDE.
    void StartTester() {
        settings_ = std::make_unique<test::TemporarySettings>();
        // Stored before the dialog exists, so the command is in place when the tester comes to
        // launch an IDE.
        settings::write_string(QStringLiteral("Connection"), QStringLiteral("AppCmd"), test::simulated_ide_program());
        pool_port_ = test::free_loopback_port();
        dialog_ = std::make_unique<CRAKOTesterDlg>();
        // First and last port are the same, so a relaunched IDE must produce exactly the same
        // connection line as the first.
        dialog_->Context().Commands().SetPortPool(pool_port_, pool_port_);
        dialog_->Create();
        QVERIFY(test::shorten_connect_timer(*dialog_->ConnectionPage()));
        dialog_->show();
        QTRY_VERIFY_WITH_TIMEOUT(test::has_entry_starting_with(Log(), ConnectedLine()), kWaitMs);
    }

  private slots:
    // Pages are registered once, before any dialog is built.
    void initTestCase() { register_tab_pages(); }
    // Runs after each test, failed ones included. The dialog goes first, while the temporary
    // settings still exist.
    void cleanup() {
        dialog_.reset();
        settings_.reset();
    }

    void ExitDraloEndsTheIdeAndTheTesterLaunchesANewOne() {
        StartTester();
        const QList<qint64> first = test::child_processes(QStringLiteral("rako-sim"));
        QCOMPARE(first.size(), 1);
        auto* general = qobject_cast<CTabPage*>(dialog_->Tabs()->widget(CRAKOTesterTabs::kGeneral));
        general->ControlAs<QPushButton>(CGeneralDlg::kExitButton)->click();
        // The first connection's line stays in the log, so the new connection makes it two.
        QTRY_COMPARE_WITH_TIMEOUT(test::count_entries_starting_with(Log(), ConnectedLine()), 2, kWaitMs);
        const QList<qint64> second = test::child_processes(QStringLiteral("rako-sim"));
        QCOMPARE(second.size(), 1);
        // One process left and a different id together prove that the old IDE ended and another
        // took its place.
        QVERIFY2(second != first, "a new IDE, the first one has exited");
    }

    void AgentMessagesOfTheRunningProgramShowInTheVantorPageOnly() {
        QTemporaryDir project;
        QVERIFY(test::copy_example_project(project.path()));
        StartTester();
        const int32_t handle = dialog_->CurrentConnectionHandle();
        // The order matters: the build needs the loaded project, and execution can start only
        // inside the debugger. Nothing is awaited between the posts; the wait for agent messages
        // below covers the whole chain.
        QVERIFY(dialog_->Context().PostRequest(
            test::load_project_request(project.filePath(QStringLiteral("blinky.dr2")), handle)));
        QVERIFY(dialog_->Context().PostRequest(command_request(PRJ_BUILD, handle)));
        QVERIFY(dialog_->Context().PostRequest(command_request(DBG_ENTER, handle)));
        QVERIFY(dialog_->Context().PostRequest(command_request(DBG_START_EXECUTION, handle)));
        const CRurudozSLOGBox& vantor = *dynamic_cast<CVNTDlg*>(dialog_->VantorPage())->Log();
        QTRY_VERIFY_WITH_TIMEOUT(test::count_entries_containing(vantor, QStringLiteral("VNT_MESSAGE")) >= 2, kWaitMs);
        QVERIFY(dialog_->Context().PostRequest(command_request(DBG_STOP_EXECUTION, handle)));
        QTRY_VERIFY_WITH_TIMEOUT(test::count_entries_containing(Log(), QStringLiteral("DBG_STOP_EXECUTION")) >= 2,
                                 kWaitMs);

        // Starts at entry 1 to skip the page's title. A time stamp such as 12:34:56.78 has 11
        // characters and a blank follows, so the tag's five characters begin at 12.
        for (const QString& entry : test::entry_texts(vantor, 1)) {
            QVERIFY2(entry.mid(12, 5) == QStringLiteral("[VNT]") && entry.contains(QStringLiteral("VNT_MESSAGE")),
                     qPrintable(entry));
        }
        // The agent's own words, after the summary the library cannot decode.
        QVERIFY2(test::count_entries_containing(vantor, QStringLiteral("[???] ")) >= 1 &&
                     test::count_entries_containing(vantor, QStringLiteral("agent: target running")) == 1,
                 qPrintable(test::entry_texts(vantor).join(QLatin1Char('\n'))));
        // Checked after the stop has been logged, when the main log has had the whole run to pick
        // up a stray agent entry.
        QCOMPARE(test::count_entries_containing(Log(), QStringLiteral("[VNT]")), 0);
        QCOMPARE(test::count_entries_containing(Log(), QStringLiteral("VNT_MESSAGE")), 0);
    }
};

QTEST_MAIN(TesterPagesSessionTest)
#include "tester_pages_session_test.moc"
