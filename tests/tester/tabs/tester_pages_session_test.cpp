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
constexpr int kWaitMs = 30000;

}  // namespace

class TesterPagesSessionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TemporarySettings> settings_;
    std::unique_ptr<CRAKOTesterDlg> dialog_;
    int poolPort_ = 0;

    const CRurudozSLOGBox& log() const { return *dialog_->MainLog(); }
    QString connected_line() const { return QStringLiteral("Connected to Dralo (Handle: 0, Port: %1)").arg(poolPort_); }

    // The tester as a first start would run it, launching the simulated IDE.
    void start_tester() {
        settings_ = std::make_unique<test::TemporarySettings>();
        settings::WriteString(QStringLiteral("Connection"), QStringLiteral("AppCmd"), test::SimulatedIdeProgram());
        poolPort_ = test::FreeLoopbackPort();
        dialog_ = std::make_unique<CRAKOTesterDlg>();
        dialog_->Context().Commands().SetPortPool(poolPort_, poolPort_);
        dialog_->Create();
        QVERIFY(test::ShortenConnectTimer(*dialog_->ConnectionPage()));
        dialog_->show();
        QTRY_VERIFY_WITH_TIMEOUT(test::HasEntryStartingWith(log(), connected_line()), kWaitMs);
    }

  private slots:
    void initTestCase() { RegisterTabPages(); }
    void cleanup() {
        dialog_.reset();
        settings_.reset();
    }

    void exitDraloEndsTheIdeAndTheTesterLaunchesANewOne() {
        start_tester();
        const QList<qint64> first = test::ChildProcesses(QStringLiteral("rako-sim"));
        QCOMPARE(first.size(), 1);
        auto* general = qobject_cast<CTabPage*>(dialog_->Tabs()->widget(CRAKOTesterTabs::kGeneral));
        general->ControlAs<QPushButton>(CGeneralDlg::kExitButton)->click();
        QTRY_COMPARE_WITH_TIMEOUT(test::CountEntriesStartingWith(log(), connected_line()), 2, kWaitMs);
        const QList<qint64> second = test::ChildProcesses(QStringLiteral("rako-sim"));
        QCOMPARE(second.size(), 1);
        QVERIFY2(second != first, "a new IDE, the first one has exited");
    }

    void agentMessagesOfTheRunningProgramShowInTheVantorPageOnly() {
        QTemporaryDir project;
        QVERIFY(test::CopyExampleProject(project.path()));
        start_tester();
        const int32_t handle = dialog_->CurrentConnectionHandle();
        QVERIFY(dialog_->Context().PostRequest(
            test::LoadProjectRequest(project.filePath(QStringLiteral("blinky.dr2")), handle)));
        QVERIFY(dialog_->Context().PostRequest(CommandRequest(PRJ_BUILD, handle)));
        QVERIFY(dialog_->Context().PostRequest(CommandRequest(DBG_ENTER, handle)));
        QVERIFY(dialog_->Context().PostRequest(CommandRequest(DBG_START_EXECUTION, handle)));
        const CRurudozSLOGBox& vantor = *dynamic_cast<CVNTDlg*>(dialog_->VantorPage())->Log();
        QTRY_VERIFY_WITH_TIMEOUT(test::CountEntriesContaining(vantor, QStringLiteral("VNT_MESSAGE")) >= 2, kWaitMs);
        QVERIFY(dialog_->Context().PostRequest(CommandRequest(DBG_STOP_EXECUTION, handle)));
        QTRY_VERIFY_WITH_TIMEOUT(test::CountEntriesContaining(log(), QStringLiteral("DBG_STOP_EXECUTION")) >= 2,
                                 kWaitMs);

        for (const QString& entry : test::EntryTexts(vantor, 1)) {
            QVERIFY2(entry.mid(12, 5) == QStringLiteral("[VNT]") && entry.contains(QStringLiteral("VNT_MESSAGE")),
                     qPrintable(entry));
        }
        // The agent's own words, after the summary the library cannot decode.
        QVERIFY2(test::CountEntriesContaining(vantor, QStringLiteral("[???] ")) >= 1 &&
                     test::CountEntriesContaining(vantor, QStringLiteral("agent: target running")) == 1,
                 qPrintable(test::EntryTexts(vantor).join(QLatin1Char('\n'))));
        QCOMPARE(test::CountEntriesContaining(log(), QStringLiteral("[VNT]")), 0);
        QCOMPARE(test::CountEntriesContaining(log(), QStringLiteral("VNT_MESSAGE")), 0);
    }
};

QTEST_MAIN(TesterPagesSessionTest)
#include "tester_pages_session_test.moc"
