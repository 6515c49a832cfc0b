// The Project and Debug pages in the whole tester against the simulated IDE
// and a copy of its example project: load, build with the output box filling
// while the build runs, a failing build, "Cancel Build", the flash download's
// progress bar; then the debugger: a breakpoint on a line, run to it, an
// expression, memory and registers, disable, enable, delete, step and leave.
// Every wait is for what the window shows, never a fixed sleep.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "debug_page.h"
#include "dialog_layer/file_dialog.h"
#include "main_dialog.h"
#include "page_fixture.h"
#include "project_page.h"
#include "register_tabs.h"
#include "rurudozs_log_box.h"
#include "tab_container.h"
#include "tester_fixture.h"

using namespace rako::tester;

namespace {
// An upper limit, not a delay: the QTRY macros poll and go on as soon as the condition holds.
constexpr int kWaitMs = 30000;
using P = CProjectDlg;
using D = CDebugDlg;

}  // namespace

class TabsSessionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TemporarySettings> settings_;
    std::unique_ptr<test::SimulatedIde> ide_;
    std::unique_ptr<test::Prompts> prompts_;
    std::unique_ptr<CRAKOTesterDlg> dialog_;
    std::unique_ptr<QTemporaryDir> project_;

    const CRurudozSLOGBox& Log() const { return *dialog_->MainLog(); }
    CProjectDlg* GetProject() const { return static_cast<CProjectDlg*>(dialog_->ProjectPage()); }
    CDebugDlg* Debug() const { return static_cast<CDebugDlg*>(dialog_->DebugPage()); }
    QPlainTextEdit* OutputBox() const { return GetProject()->ControlAs<QPlainTextEdit>(P::kBuildOutputBox); }
    QListWidget* Breakpoints() const { return Debug()->ControlAs<QListWidget>(D::kBreakpointList); }
    void Click(CDialog* page, int id) { page->ControlAs<QPushButton>(id)->click(); }
    void Type(CDialog* page, int id, const QString& text) { page->ControlAs<QLineEdit>(id)->setText(text); }
    QString LogDump() const { return test::entry_texts(Log()).join(QLatin1Char('\n')).right(6000); }

    void Start(const QStringList& sim_options) {
        project_ = std::make_unique<QTemporaryDir>();
        QVERIFY(test::copy_example_project(project_->path()));
        settings_ = std::make_unique<test::TemporarySettings>();
        ide_ = std::make_unique<test::SimulatedIde>();
        ide_->SetOptions(sim_options);
        QVERIFY(ide_->Start());
        settings_->ConnectManuallyTo(ide_->Port());
        prompts_ = std::make_unique<test::Prompts>();
        register_tab_pages();
        dialog_ = std::make_unique<CRAKOTesterDlg>();
        dialog_->Create();
        QVERIFY(test::shorten_connect_timer(*dialog_->ConnectionPage()));
        dialog_->show();
        QTRY_VERIFY_WITH_TIMEOUT(test::has_entry_starting_with(Log(), QStringLiteral("Connected to Dralo (Handle: 0")),
                                 kWaitMs);
    }

    void LoadProject() {
        const QString path = QDir(project_->path()).filePath(QStringLiteral("blinky.dr2"));
        set_file_dialog_handler([path](const FileOpenRequest&) { return std::optional<QString>(path); });
        dialog_->Tabs()->setCurrentIndex(CRAKOTesterTabs::kProject);
        Click(GetProject(), P::kLoadProjectButton);
    }

    // Clicks the button and waits for the whole output that contains `part`.
    void BuildUntil(int button, const QString& part) {
        Click(GetProject(), button);
        QTRY_VERIFY2_WITH_TIMEOUT(GetProject()->BuildOutputText().contains(part),
                                  qPrintable(GetProject()->BuildOutputText()), kWaitMs);
    }

  private slots:
    void cleanup() {
        dialog_.reset();
        ide_.reset();
        prompts_.reset();
        settings_.reset();
        project_.reset();
        registered_tab_pages() = {};
        set_file_dialog_handler({});
    }

    void ProjectAndDebugSession() {
        Start({QStringLiteral("--pace-ms=100")});
        if (QTest::currentTestFailed()) return;
        LoadProject();

        // A rebuild: while it runs its lines go to the label and the box
        // keeps what it had (nothing yet)...
        Click(GetProject(), P::kRebuildButton);
        QTRY_VERIFY_WITH_TIMEOUT(GetProject()->BuildLineText().startsWith(QStringLiteral("compiling")), kWaitMs);
        QCOMPARE(OutputBox()->toPlainText(), QString());
        // ...and then shows it whole, with "\r\n" line ends.
        QTRY_VERIFY_WITH_TIMEOUT(
            GetProject()->BuildOutputText().contains(QStringLiteral("\"blinky.elf\" - 0 Error(s)")), kWaitMs);
        QVERIFY(GetProject()->BuildOutputText().contains(QStringLiteral("compiling main.c...\r\n")));
        QVERIFY(!GetProject()->BuildOutputText().contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
        QCOMPARE(OutputBox()->toPlainText(),
                 QString(GetProject()->BuildOutputText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

        // A source with #error makes the build fail with its error line.
        QFile broken(QDir(project_->path()).filePath(QStringLiteral("src/broken.c")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("int broken;\n#error this build must fail\n");
        broken.close();
        Type(GetProject(), P::kGroupNameBox, QStringLiteral("Source"));
        Type(GetProject(), P::kFileNameBox, QStringLiteral("src/broken.c"));
        Click(GetProject(), P::kAddFileButton);
        BuildUntil(P::kBuildButton, QStringLiteral("Target not created."));
        QVERIFY(GetProject()->BuildOutputText().contains(
            QStringLiteral("src/broken.c(2): error: this build must fail\r\n")));
        QVERIFY(OutputBox()->toPlainText().contains(QStringLiteral("src/broken.c(2): error: this build must fail")));
        Click(GetProject(), P::kDeleteFileButton);

        // "Cancel Build" stops a running build.
        Click(GetProject(), P::kRebuildButton);
        QTRY_VERIFY_WITH_TIMEOUT(GetProject()->BuildLineText().startsWith(QStringLiteral("compiling")), kWaitMs);
        // the box keeps the failed build's output until this one ends
        QVERIFY(OutputBox()->toPlainText().contains(QStringLiteral("src/broken.c(2): error: this build must fail")));
        Click(GetProject(), P::kCancelBuildButton);
        QTRY_VERIFY2_WITH_TIMEOUT(GetProject()->BuildOutputText().contains(QStringLiteral("Build cancelled.")),
                                  qPrintable(LogDump()), kWaitMs);
        QVERIFY(!GetProject()->BuildOutputText().contains(QStringLiteral("Program Size:")));

        BuildUntil(P::kRebuildButton, QStringLiteral("\"blinky.elf\" - 0 Error(s)"));

        // The flash download shows the progress bar while it runs; its start
        // text is no number, so the range is 0 and the bar stays empty
        // (never Qt's busy bar).
        auto* bar = dialog_->ControlAs<QProgressBar>(CRAKOTesterDlg::kProgressBar);
        bool shown = false, busy = false, filled = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            shown = shown || bar->isVisible();
            busy = busy || bar->maximum() == bar->minimum();
            filled = filled || bar->value() > bar->minimum();
        });
        watch.start(2);
        Click(GetProject(), P::kDownloadButton);
        QTRY_VERIFY_WITH_TIMEOUT(shown && !bar->isVisible(), kWaitMs);
        QVERIFY(!busy && !filled);

        // The debugger, and a breakpoint on the line that counts the blinks.
        dialog_->Tabs()->setCurrentIndex(CRAKOTesterTabs::kDebug);
        Click(Debug(), D::kStartDebuggerButton);
        Type(Debug(), D::kBreakpointExpressionBox, QStringLiteral("main.c:23"));
        Click(Debug(), D::kCreateBreakpointButton);
        QTRY_COMPARE_WITH_TIMEOUT(Breakpoints()->count(), 1, kWaitMs);
        const QString line = Breakpoints()->item(0)->text();
        QVERIFY2(line.startsWith(QStringLiteral("000: Exec, enabled, A=0x")) &&
                     line.endsWith(QStringLiteral(", C=1, t=00000001, Expr: main.c:23")),
                 qPrintable(line));

        const int stops = test::count_entries_containing(Log(), QStringLiteral("[(BPREASON)"));
        Click(Debug(), D::kStartExecutionButton);
        QTRY_VERIFY2_WITH_TIMEOUT(test::count_entries_containing(Log(), QStringLiteral("eReason:EXEC")) == 1,
                                  qPrintable(LogDump()), kWaitMs);
        QVERIFY(test::count_entries_containing(Log(), QStringLiteral("[(BPREASON)")) > stops);

        // An expression gives the address for memory.
        Type(Debug(), D::kExpressionBox, QStringLiteral("&blinks"));
        Click(Debug(), D::kCalcButton);
        const QString address = Debug()->ControlAs<QLabel>(D::kAddressLabel)->text();
        QVERIFY2(address.startsWith(QStringLiteral("Addr := 0x2000")), qPrintable(address));
        const int reads = test::count_entries_containing(Log(), QStringLiteral("[DBG_MEM_READ"));
        Click(Debug(), D::kReadMemoryButton);
        QTRY_VERIFY_WITH_TIMEOUT(test::count_entries_containing(Log(), QStringLiteral("[DBG_MEM_READ")) >= reads + 2,
                                 kWaitMs);

        // The registers: all of them with values, then one by name.
        Click(Debug(), D::kEnumRegisterValuesButton);
        QTRY_VERIFY2_WITH_TIMEOUT(test::count_entries_containing(Log(), QStringLiteral("VTEMP")) >= 1,
                                  qPrintable(LogDump()), kWaitMs);
        Type(Debug(), D::kRegisterNameBox, QStringLiteral("XTAL"));
        Click(Debug(), D::kReadRegisterButton);
        QTRY_VERIFY2_WITH_TIMEOUT(test::count_entries_containing(Log(), QStringLiteral("[DBG_VTR_GET")) >= 2,
                                  qPrintable(LogDump()), kWaitMs);

        // Disable, enable and delete the breakpoint.
        Breakpoints()->setCurrentRow(0);
        Click(Debug(), D::kDisableBreakpointButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            Breakpoints()->count() == 1 && Breakpoints()->item(0)->text().contains(QStringLiteral(", disabled,")),
            kWaitMs);
        QVERIFY(Debug()->Control(D::kEnableBreakpointButton)->isEnabled());
        QVERIFY(!Debug()->Control(D::kDisableBreakpointButton)->isEnabled());
        Click(Debug(), D::kEnableBreakpointButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            Breakpoints()->count() == 1 && Breakpoints()->item(0)->text().contains(QStringLiteral(", enabled,")),
            kWaitMs);
        Click(Debug(), D::kDeleteBreakpointButton);
        QTRY_COMPARE_WITH_TIMEOUT(Breakpoints()->count(), 0, kWaitMs);

        // A step ends with a stop of its own; then leave the debugger.
        const int before_step = test::count_entries_containing(Log(), QStringLiteral("[(BPREASON)"));
        Click(Debug(), D::kStepOverButton);
        QTRY_VERIFY2_WITH_TIMEOUT(test::count_entries_containing(Log(), QStringLiteral("[(BPREASON)")) > before_step,
                                  qPrintable(LogDump()), kWaitMs);
        Click(Debug(), D::kStopDebuggerButton);
        QTRY_VERIFY2_WITH_TIMEOUT(test::count_entries_containing(Log(), QStringLiteral("[DBG_EXIT")) >= 3,
                                  qPrintable(LogDump()), kWaitMs);

        QVERIFY2(!test::has_entry_starting_with(Log(), QStringLiteral("Error occurred")), qPrintable(LogDump()));
        QVERIFY2(prompts_->shown.empty(), qPrintable(prompts_->shown.empty() ? QString() : prompts_->shown[0].text));
    }

    void AWaitingPageCarriesOnWhenTheIdeIsLost() {
        Start({QStringLiteral("--pace-ms=300")});
        if (QTest::currentTestFailed()) return;
        LoadProject();
        Click(GetProject(), P::kRebuildButton);  // holds the command thread for seconds
        QTRY_VERIFY_WITH_TIMEOUT(!GetProject()->BuildLineText().isEmpty(), kWaitMs);

        // The evaluation waits behind the build; the IDE goes meanwhile.
        dialog_->Tabs()->setCurrentIndex(CRAKOTesterTabs::kDebug);
        bool clicking = false, lost_during_the_wait = false;
        QTimer::singleShot(200, this, [&] {
            lost_during_the_wait = clicking;
            ide_->Kill();
        });
        Type(Debug(), D::kExpressionBox, QStringLiteral("1 + 1"));
        clicking = true;
        Click(Debug(), D::kCalcButton);
        clicking = false;
        QVERIFY(lost_during_the_wait);
        QCOMPARE(Debug()->ControlAs<QLabel>(D::kAddressLabel)->text(), QStringLiteral("Result := <invalid>"));
        QCOMPARE(prompts_->shown.size(), size_t(1));
        QCOMPARE(prompts_->shown[0].text, QStringLiteral("Calc Expression failed (possible bad expression?)"));
        QTRY_VERIFY_WITH_TIMEOUT(
            test::has_entry_starting_with(Log(), QStringLiteral("Lost connection to Dralo (Handle: 0)")), kWaitMs);

        // Without the IDE a refresh ends at once with an empty list.
        Click(Debug(), D::kEnumBreakpointsButton);
        QCOMPARE(Breakpoints()->count(), 0);
        QVERIFY(!Debug()->Control(D::kDeleteBreakpointButton)->isEnabled());
    }
};

// The dialog's widgets, the timer and the polling waits need the QApplication that this main
// creates.
QTEST_MAIN(TabsSessionTest)
#include "tabs_session_test.moc"
