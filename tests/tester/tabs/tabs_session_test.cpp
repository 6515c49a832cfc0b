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

    const CRurudozSLOGBox& log() const { return *dialog_->MainLog(); }
    CProjectDlg* project() const { return static_cast<CProjectDlg*>(dialog_->ProjectPage()); }
    CDebugDlg* debug() const { return static_cast<CDebugDlg*>(dialog_->DebugPage()); }
    QPlainTextEdit* output_box() const { return project()->ControlAs<QPlainTextEdit>(P::kBuildOutputBox); }
    QListWidget* breakpoints() const { return debug()->ControlAs<QListWidget>(D::kBreakpointList); }
    void click(CDialog* page, int id) { page->ControlAs<QPushButton>(id)->click(); }
    void type(CDialog* page, int id, const QString& text) { page->ControlAs<QLineEdit>(id)->setText(text); }
    QString log_dump() const { return test::EntryTexts(log()).join(QLatin1Char('\n')).right(6000); }

    void start(const QStringList& simOptions) {
        project_ = std::make_unique<QTemporaryDir>();
        QVERIFY(test::CopyExampleProject(project_->path()));
        settings_ = std::make_unique<test::TemporarySettings>();
        ide_ = std::make_unique<test::SimulatedIde>();
        ide_->setOptions(simOptions);
        QVERIFY(ide_->start());
        settings_->connectManuallyTo(ide_->port());
        prompts_ = std::make_unique<test::Prompts>();
        RegisterTabPages();
        dialog_ = std::make_unique<CRAKOTesterDlg>();
        dialog_->Create();
        QVERIFY(test::ShortenConnectTimer(*dialog_->ConnectionPage()));
        dialog_->show();
        QTRY_VERIFY_WITH_TIMEOUT(test::HasEntryStartingWith(log(), QStringLiteral("Connected to Dralo (Handle: 0")),
                                 kWaitMs);
    }

    void load_project() {
        const QString path = QDir(project_->path()).filePath(QStringLiteral("blinky.dr2"));
        SetFileDialogHandler([path](const FileOpenRequest&) { return std::optional<QString>(path); });
        dialog_->Tabs()->setCurrentIndex(CRAKOTesterTabs::kProject);
        click(project(), P::kLoadProjectButton);
    }

    // Clicks the button and waits for the whole output that contains `part`.
    void build_until(int button, const QString& part) {
        click(project(), button);
        QTRY_VERIFY2_WITH_TIMEOUT(project()->BuildOutputText().contains(part), qPrintable(project()->BuildOutputText()),
                                  kWaitMs);
    }

  private slots:
    void cleanup() {
        dialog_.reset();
        ide_.reset();
        prompts_.reset();
        settings_.reset();
        project_.reset();
        RegisteredTabPages() = {};
        SetFileDialogHandler({});
    }

    void projectAndDebugSession() {
        start({QStringLiteral("--pace-ms=100")});
        if (QTest::currentTestFailed()) return;
        load_project();

        // A rebuild: while it runs its lines go to the label and the box
        // keeps what it had (nothing yet)...
        click(project(), P::kRebuildButton);
        QTRY_VERIFY_WITH_TIMEOUT(project()->BuildLineText().startsWith(QStringLiteral("compiling")), kWaitMs);
        QCOMPARE(output_box()->toPlainText(), QString());
        // ...and then shows it whole, with "\r\n" line ends.
        QTRY_VERIFY_WITH_TIMEOUT(project()->BuildOutputText().contains(QStringLiteral("\"blinky.elf\" - 0 Error(s)")),
                                 kWaitMs);
        QVERIFY(project()->BuildOutputText().contains(QStringLiteral("compiling main.c...\r\n")));
        QVERIFY(!project()->BuildOutputText().contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
        QCOMPARE(output_box()->toPlainText(),
                 QString(project()->BuildOutputText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

        // A source with #error makes the build fail with its error line.
        QFile broken(QDir(project_->path()).filePath(QStringLiteral("src/broken.c")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("int broken;\n#error this build must fail\n");
        broken.close();
        type(project(), P::kGroupNameBox, QStringLiteral("Source"));
        type(project(), P::kFileNameBox, QStringLiteral("src/broken.c"));
        click(project(), P::kAddFileButton);
        build_until(P::kBuildButton, QStringLiteral("Target not created."));
        QVERIFY(
            project()->BuildOutputText().contains(QStringLiteral("src/broken.c(2): error: this build must fail\r\n")));
        QVERIFY(output_box()->toPlainText().contains(QStringLiteral("src/broken.c(2): error: this build must fail")));
        click(project(), P::kDeleteFileButton);

        // "Cancel Build" stops a running build.
        click(project(), P::kRebuildButton);
        QTRY_VERIFY_WITH_TIMEOUT(project()->BuildLineText().startsWith(QStringLiteral("compiling")), kWaitMs);
        // the box keeps the failed build's output until this one ends
        QVERIFY(output_box()->toPlainText().contains(QStringLiteral("src/broken.c(2): error: this build must fail")));
        click(project(), P::kCancelBuildButton);
        QTRY_VERIFY2_WITH_TIMEOUT(project()->BuildOutputText().contains(QStringLiteral("Build cancelled.")),
                                  qPrintable(log_dump()), kWaitMs);
        QVERIFY(!project()->BuildOutputText().contains(QStringLiteral("Program Size:")));

        build_until(P::kRebuildButton, QStringLiteral("\"blinky.elf\" - 0 Error(s)"));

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
        click(project(), P::kDownloadButton);
        QTRY_VERIFY_WITH_TIMEOUT(shown && !bar->isVisible(), kWaitMs);
        QVERIFY(!busy && !filled);

        // The debugger, and a breakpoint on the line that counts the blinks.
        dialog_->Tabs()->setCurrentIndex(CRAKOTesterTabs::kDebug);
        click(debug(), D::kStartDebuggerButton);
        type(debug(), D::kBreakpointExpressionBox, QStringLiteral("main.c:23"));
        click(debug(), D::kCreateBreakpointButton);
        QTRY_COMPARE_WITH_TIMEOUT(breakpoints()->count(), 1, kWaitMs);
        const QString line = breakpoints()->item(0)->text();
        QVERIFY2(line.startsWith(QStringLiteral("000: Exec, enabled, A=0x")) &&
                     line.endsWith(QStringLiteral(", C=1, t=00000001, Expr: main.c:23")),
                 qPrintable(line));

        const int stops = test::CountEntriesContaining(log(), QStringLiteral("[(BPREASON)"));
        click(debug(), D::kStartExecutionButton);
        QTRY_VERIFY2_WITH_TIMEOUT(test::CountEntriesContaining(log(), QStringLiteral("eReason:EXEC")) == 1,
                                  qPrintable(log_dump()), kWaitMs);
        QVERIFY(test::CountEntriesContaining(log(), QStringLiteral("[(BPREASON)")) > stops);

        // An expression gives the address for memory.
        type(debug(), D::kExpressionBox, QStringLiteral("&blinks"));
        click(debug(), D::kCalcButton);
        const QString address = debug()->ControlAs<QLabel>(D::kAddressLabel)->text();
        QVERIFY2(address.startsWith(QStringLiteral("Addr := 0x2000")), qPrintable(address));
        const int reads = test::CountEntriesContaining(log(), QStringLiteral("[DBG_MEM_READ"));
        click(debug(), D::kReadMemoryButton);
        QTRY_VERIFY_WITH_TIMEOUT(test::CountEntriesContaining(log(), QStringLiteral("[DBG_MEM_READ")) >= reads + 2,
                                 kWaitMs);

        // The registers: all of them with values, then one by name.
        click(debug(), D::kEnumRegisterValuesButton);
        QTRY_VERIFY2_WITH_TIMEOUT(test::CountEntriesContaining(log(), QStringLiteral("VTEMP")) >= 1,
                                  qPrintable(log_dump()), kWaitMs);
        type(debug(), D::kRegisterNameBox, QStringLiteral("XTAL"));
        click(debug(), D::kReadRegisterButton);
        QTRY_VERIFY2_WITH_TIMEOUT(test::CountEntriesContaining(log(), QStringLiteral("[DBG_VTR_GET")) >= 2,
                                  qPrintable(log_dump()), kWaitMs);

        // Disable, enable and delete the breakpoint.
        breakpoints()->setCurrentRow(0);
        click(debug(), D::kDisableBreakpointButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            breakpoints()->count() == 1 && breakpoints()->item(0)->text().contains(QStringLiteral(", disabled,")),
            kWaitMs);
        QVERIFY(debug()->Control(D::kEnableBreakpointButton)->isEnabled());
        QVERIFY(!debug()->Control(D::kDisableBreakpointButton)->isEnabled());
        click(debug(), D::kEnableBreakpointButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            breakpoints()->count() == 1 && breakpoints()->item(0)->text().contains(QStringLiteral(", enabled,")),
            kWaitMs);
        click(debug(), D::kDeleteBreakpointButton);
        QTRY_COMPARE_WITH_TIMEOUT(breakpoints()->count(), 0, kWaitMs);

        // A step ends with a stop of its own; then leave the debugger.
        const int beforeStep = test::CountEntriesContaining(log(), QStringLiteral("[(BPREASON)"));
        click(debug(), D::kStepOverButton);
        QTRY_VERIFY2_WITH_TIMEOUT(test::CountEntriesContaining(log(), QStringLiteral("[(BPREASON)")) > beforeStep,
                                  qPrintable(log_dump()), kWaitMs);
        click(debug(), D::kStopDebuggerButton);
        QTRY_VERIFY2_WITH_TIMEOUT(test::CountEntriesContaining(log(), QStringLiteral("[DBG_EXIT")) >= 3,
                                  qPrintable(log_dump()), kWaitMs);

        QVERIFY2(!test::HasEntryStartingWith(log(), QStringLiteral("Error occurred")), qPrintable(log_dump()));
        QVERIFY2(prompts_->shown.empty(), qPrintable(prompts_->shown.empty() ? QString() : prompts_->shown[0].text));
    }

    void aWaitingPageCarriesOnWhenTheIdeIsLost() {
        start({QStringLiteral("--pace-ms=300")});
        if (QTest::currentTestFailed()) return;
        load_project();
        click(project(), P::kRebuildButton);  // holds the command thread for seconds
        QTRY_VERIFY_WITH_TIMEOUT(!project()->BuildLineText().isEmpty(), kWaitMs);

        // The evaluation waits behind the build; the IDE goes meanwhile.
        dialog_->Tabs()->setCurrentIndex(CRAKOTesterTabs::kDebug);
        bool clicking = false, lostDuringTheWait = false;
        QTimer::singleShot(200, this, [&] {
            lostDuringTheWait = clicking;
            ide_->kill();
        });
        type(debug(), D::kExpressionBox, QStringLiteral("1 + 1"));
        clicking = true;
        click(debug(), D::kCalcButton);
        clicking = false;
        QVERIFY(lostDuringTheWait);
        QCOMPARE(debug()->ControlAs<QLabel>(D::kAddressLabel)->text(), QStringLiteral("Result := <invalid>"));
        QCOMPARE(prompts_->shown.size(), size_t(1));
        QCOMPARE(prompts_->shown[0].text, QStringLiteral("Calc Expression failed (possible bad expression?)"));
        QTRY_VERIFY_WITH_TIMEOUT(
            test::HasEntryStartingWith(log(), QStringLiteral("Lost connection to Dralo (Handle: 0)")), kWaitMs);

        // Without the IDE a refresh ends at once with an empty list.
        click(debug(), D::kEnumBreakpointsButton);
        QCOMPARE(breakpoints()->count(), 0);
        QVERIFY(!debug()->Control(D::kDeleteBreakpointButton)->isEnabled());
    }
};

QTEST_MAIN(TabsSessionTest)
#include "tabs_session_test.moc"
