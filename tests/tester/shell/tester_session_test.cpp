// The whole tester against the simulated IDE: it connects on its own about a
// second after start, notices when the IDE goes and connects again when it
// is back; requests posted by pages come back as results, error lines and
// the answers that each waiting request gets.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command_thread.h"
#include "completion.h"
#include "main_dialog.h"
#include "rurudozs_log_box.h"
#include "tab_pages.h"
#include "tester_fixture.h"

using namespace rako::tester;

namespace {
// Upper bound in milliseconds for one polled condition. The QTRY macros go on as soon as the
// condition holds, so only a failing test spends the full 20 seconds.
constexpr int kWaitMs = 20000;

// A Project page that counts the build lines it is shown.
class RecordingProjectPage : public CProjectPage {
  public:
    // The layout is a static constant, so it can be handed to the base constructor before any
    // member of this object exists.
    RecordingProjectPage(QWidget* parent, TesterContext& context) : CProjectPage(kLayout, parent, context) {}
    // Does not call the base class, so a line is counted but not displayed. The count tells a test
    // whether build output still gets through to the page.
    void ShowBuildLine(const QString&) override { ++lines; }
    int lines = 0;

  private:
    static constexpr DialogTemplate kLayout{kProjectTemplate, "", kPageWidth, kPageHeight, {}};
};

// A Debug page that keeps the breakpoint lists it is shown.
class RecordingDebugPage : public CDebugPage {
  public:
    RecordingDebugPage(QWidget* parent, TesterContext& context) : CDebugPage(kLayout, parent, context) {}
    // Only the number of breakpoints is kept, one element for each list shown. The size of counts
    // therefore also tells how often the page was given a list.
    void ShowBreakpointList(const BreakpointListBlock& list) override { counts.push_back(list.count); }
    std::vector<int32_t> counts;

  private:
    static constexpr DialogTemplate kLayout{kDebugTemplate, "", kPageWidth, kPageHeight, {}};
};

// The requests go to handle 0, the first connection.
RequestRecord expression_request(const std::string& expression) {
    // nLen leaves out the terminating NUL, while the copy includes it: "40 + 2" gives nLen 6 and 7
    // copied bytes. The copy is not checked against szStr, so expressions must be short enough to
    // fit there with their NUL.
    VSET v{};
    v.str.nLen = int32_t(expression.size());
    std::memcpy(v.str.szStr, expression.c_str(), expression.size() + 1);
    return command_request(DBG_CALC_EXPRESSION, 0, &v, sizeof v);
}

// Asks for 4 bytes at address. The request carries the AMEM followed by 8 more bytes, all zero
// apart from the two fields set here.
RequestRecord memory_request(uint32_t code, uint32_t address) {
    unsigned char buf[sizeof(AMEM) + 8] = {};
    auto* mem = reinterpret_cast<AMEM*>(buf);
    mem->nAddr = address;
    mem->nBytes = 4;
    return command_request(code, 0, buf, sizeof buf);
}

// Here the length does count the NUL, unlike nLen of a VSET: "led_toggle" gives nExprLen 11. No
// command text is copied; nCmdLen is 1 and the rest of szText stays zero from the initialisation.
// Expressions must fit in szText.
RequestRecord breakpoint_request(const std::string& expression) {
    BKPARM p{};
    p.eType = BRKTYPE_EXEC;
    p.nCount = 1;
    p.nExprLen = uint32_t(expression.size() + 1);
    p.nCmdLen = 1;
    std::memcpy(p.szText, expression.c_str(), expression.size() + 1);
    return command_request(DBG_CREATE_BP, 0, &p, sizeof p);
}

// Fills a name with blanks up to the column width of an error line: DBG_MEM_READ has 12 characters
// and gets 9 blanks for width 21. A name longer than the width would stay whole.
QString padded(const char* name, int width) { return QString::fromLatin1(name).leftJustified(width, QLatin1Char(' ')); }

// Posts a request as a page that needs its result does, and waits for it.
Completion run_and_wait(TesterContext& context, const RequestRecord& record) { return context.PostAndWait(record); }
}  // namespace

// Each test that starts the tester gets its own settings store, simulated IDE and dialog, made by
// StartTester or StartTesterOnTime and taken down by cleanup. Tests post requests through the
// dialog's context and then poll the log or the pages with QTRY macros. These keep the event loop
// running, without which neither the reconnect timer nor queued notifications would be handled.
class TesterSessionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TemporarySettings> settings_;
    std::unique_ptr<test::SimulatedIde> ide_;
    std::unique_ptr<CRAKOTesterDlg> dialog_;
    QElapsedTimer since_start_;

    // Usable only while dialog_ exists, that is between a start helper and cleanup. The same holds
    // for the context below.
    const CRurudozSLOGBox& Log() const { return *dialog_->MainLog(); }
    TesterContext& GetContext() const { return dialog_->Context(); }
    // The port is known only once the IDE has started, so the expected line is built on demand. A
    // restart reuses the port, and both connections then give the same text.
    QString ConnectedLine() const {
        return QStringLiteral("Connected to Dralo (Handle: 0, Port: %1)").arg(ide_->Port());
    }

    // With the reconnect timer as shipped.
    void StartTesterOnTime(const QStringList& ide_options = {}) {
        // The order matters: the store must be redirected before anything is written to it, the
        // IDE must run before its port can be stored, and the port must be stored before the
        // dialog is built.
        settings_ = std::make_unique<test::TemporarySettings>();
        ide_ = std::make_unique<test::SimulatedIde>();
        ide_->SetOptions(ide_options);
        QVERIFY(ide_->Start());
        settings_->ConnectManuallyTo(ide_->Port());
        // Started before the dialog is built, so the measured time cannot come out shorter than
        // the dialog's own wait for its timer.
        since_start_.start();
        dialog_ = std::make_unique<CRAKOTesterDlg>();
        dialog_->Create();
        dialog_->show();
    }
    // With the reconnect timer shortened, for tests that only wait for it.
    void StartTester(const QStringList& ide_options = {}) {
        // The connection page exists only after the dialog was created, so the timer is shortened
        // afterwards. If it is already running, it is restarted with the short interval.
        StartTesterOnTime(ide_options);
        QVERIFY(test::shorten_connect_timer(*dialog_->ConnectionPage()));
    }

  private slots:
    // QtTest calls this after each test function, also after a failed one. The dialog goes first,
    // while its IDE and its settings store still exist, and the store goes last. The page registry
    // is shared by the tests, so it is emptied to keep a recording page out of the next test's
    // dialog.
    void cleanup() {
        dialog_.reset();
        ide_.reset();
        settings_.reset();
        registered_tab_pages() = {};
    }

    void ConnectsAboutASecondAfterStartAndReconnectsAfterALoss() {
        StartTesterOnTime();
        QTRY_VERIFY_WITH_TIMEOUT(test::has_entry_starting_with(Log(), ConnectedLine()), kWaitMs);
        // The timer is set to one second; the limit of 900 ms leaves room for a timer that fires
        // slightly early.
        QVERIFY2(since_start_.elapsed() >= 900, "the first attempt waits for the connect timer");
        QCOMPARE(dialog_->CurrentConnectionHandle(), 0);
        QCOMPARE(dialog_->ControlAs<QLabel>(CRAKOTesterDlg::kStatusText)->text(),
                 QStringLiteral("Connected (Handle: 0, Port: %1)\n").arg(ide_->Port()));

        // The loss reaches the tester from outside, so each of its three signs is polled for. The
        // log keeps its entries, but the status text is replaced on a new connection and must be
        // seen before the restart below.
        ide_->Kill();
        QTRY_VERIFY_WITH_TIMEOUT(
            test::has_entry_starting_with(Log(), QStringLiteral("Lost connection to Dralo (Handle: 0)")), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(dialog_->ControlAs<QLabel>(CRAKOTesterDlg::kStatusText)->text(),
                                  QStringLiteral("Not Connected\n"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            test::has_entry_starting_with(Log(), QStringLiteral("Disconnected from Dralo (Handle: 0)")), kWaitMs);

        QVERIFY(ide_->Restart());
        // The line from the first connection is still in the log, so the reconnection shows as a
        // second entry with the same text, not as a first one.
        QTRY_COMPARE_WITH_TIMEOUT(test::count_entries_starting_with(Log(), ConnectedLine()), 2, kWaitMs);
        QCOMPARE(dialog_->CurrentConnectionHandle(), 0);
    }

    void ClosingDuringABuildWaitsForItAndKeepsHandlingItsLines() {
        // The factory must be registered before StartTester builds the dialog, since the dialog's
        // Project page is later cast to this type.
        registered_tab_pages().project = [](QWidget* parent, TesterContext& context) {
            return new RecordingProjectPage(parent, context);
        };
        QTemporaryDir project;
        QVERIFY(test::copy_example_project(project.path()));
        // Slow build lines, so that the build is still running at the close.
        StartTester({QStringLiteral("--pace-ms=50")});
        QTRY_VERIFY_WITH_TIMEOUT(test::has_entry_starting_with(Log(), ConnectedLine()), kWaitMs);
        // Neither call waits for a result. The build needs the project, so the load has to be
        // posted first.
        QVERIFY(GetContext().PostRequest(test::load_project_request(project.filePath("blinky.dr2"), 0)));
        QVERIFY(GetContext().PostRequest(command_request(PRJ_BUILD, 0)));
        auto* page = static_cast<RecordingProjectPage*>(dialog_->ProjectPage());
        // A first line proves that the build has begun. The count taken next is the baseline for
        // lines that arrive during the close.
        QTRY_VERIFY_WITH_TIMEOUT(page->lines > 0, kWaitMs);
        const int lines_at_close = page->lines;

        // The status row says why the window does not go at once.
        QString status_while_closing;
        // done() does not return before the close is complete, so the status has to be read from
        // inside it. The timer fires after 100 ms in the event loop that runs meanwhile; had it
        // not fired, the text would be empty and the comparison below would fail.
        QTimer::singleShot(
            100, this, [&] { status_while_closing = dialog_->ControlAs<QLabel>(CRAKOTesterDlg::kStatusText)->text(); });
        dialog_->done(0);
        QCOMPARE(status_while_closing, QStringLiteral("Closing when the build ends"));
        QVERIFY(!dialog_->Context().Commands().Running());
        QVERIFY2(page->lines > lines_at_close, "lines sent while closing were handled");
        // The [<-T] entry is the exit of a traced call. Finding it for PRJ_BUILD shows that the
        // call returned by itself and was not abandoned.
        QVERIFY2(!test::entries_with(Log(), {"[<-T]", "PRJ_BUILD"}).empty(),
                 "the build call ended before the close returned");
    }

    void TheProgramConnectsOnItsOwn() {
        // The program itself, with its settings in a temporary folder.
        QTemporaryDir config;
        test::SimulatedIde ide;
        // Client logging is switched on because the accepted client is the only sign of success
        // this test can see: the log of the other process is out of its reach.
        QVERIFY(ide.Start(true));
        QDir(config.path()).mkpath(QStringLiteral("Ostrel"));
        QFile conf(config.filePath(QStringLiteral("Ostrel/rako-tester.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // Auto=0 selects the manual connection, which uses the port written here.
        conf.write(QStringLiteral("[Connection]\nAuto=0\nPort=%1\n").arg(ide.Port()).toLatin1());
        // Closing writes out buffered data, so the program finds the complete file when it starts.
        conf.close();
        QProcess tester;
        // Starts from the inherited environment and replaces two entries: the folder for settings,
        // which keeps the user's own out of the test, and the Qt platform, so that no display is
        // needed.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        tester.setProcessEnvironment(environment);
        tester.start(QStringLiteral(RAKO_TESTER_PROGRAM), {});
        QVERIFY(tester.waitForStarted(10000));
        // The simulated IDE logs the client it accepts: the tester.
        QTRY_VERIFY_WITH_TIMEOUT(ide.ClientCount() >= 1, kWaitMs);
        // The program would run on by itself, so it is killed, and waiting for its end lets the
        // process object go without a running child. If a check above fails first, the destructor
        // of QProcess does the same.
        tester.kill();
        tester.waitForFinished(10000);
    }

    void RequestsComeBackAsResultsAndErrorLines() {
        registered_tab_pages().debug = [](QWidget* parent, TesterContext& context) {
            return new RecordingDebugPage(parent, context);
        };
        QTemporaryDir project;
        QVERIFY(test::copy_example_project(project.path()));
        StartTester();
        QTRY_VERIFY_WITH_TIMEOUT(test::has_entry_starting_with(Log(), ConnectedLine()), kWaitMs);

        // A command with function trace on: call entry, command, answer, call exit.
        QVERIFY(GetContext().PostRequest(command_request(GEN_HIDE, 0)));
        // The call exit is the last of the four entries. Waiting for it first makes the count
        // below reliable.
        QTRY_VERIFY_WITH_TIMEOUT(!test::entries_with(Log(), {"[<-T]", "GEN_HIDE"}).empty(), kWaitMs);
        const auto hide = test::entries_with(Log(), {"GEN_HIDE"});
        QCOMPARE(hide.size(), size_t(4));
        QVERIFY(dynamic_cast<const TraceTrace*>(hide[0]));
        // A cast to TraceMessage also succeeds for classes derived from it, so the other two kinds
        // are ruled out explicitly.
        QVERIFY(dynamic_cast<const TraceMessage*>(hide[1]) && !dynamic_cast<const TraceTrace*>(hide[1]) &&
                !dynamic_cast<const TraceComment*>(hide[1]));
        QVERIFY(dynamic_cast<const TraceComment*>(hide[2]));
        QVERIFY(hide[2]->GetLineText(0).endsWith(QStringLiteral("[OK]")));
        QVERIFY(dynamic_cast<const TraceTrace*>(hide[3]));

        // A failure sets the flag to failed and adds the error line.
        QCOMPARE(run_and_wait(GetContext(), memory_request(DBG_MEM_READ, 0x20000000)).state,
                 int32_t(kCompletionFailed));
        // The two lines of an error are one log entry, joined by a line feed, so a single prefix
        // covers both. It stops before the detail text, which may be anything.
        const QString memory_error = QStringLiteral("Error occurred: ") + padded("DBG_MEM_READ", 21) +
                                     QStringLiteral(" ==> ") + padded("DR_STATUS_NOT_DEBUGGING", 26) +
                                     QStringLiteral("\nError detail  : ");
        QTRY_VERIFY_WITH_TIMEOUT(test::has_entry_starting_with(Log(), memory_error), kWaitMs);

        // A code the command thread ignores is answered by nothing; the
        // version line behind it shows that it was taken.
        const std::optional<RequestTicket> ignored = GetContext().Commands().Post(command_request(DBG_TIME_INFO, 0));
        QVERIFY(ignored);
        GetContext().Results().Expect(*ignored);
        QVERIFY(GetContext().PostRequest(local_request(LOCAL_VERSION)));
        QTRY_VERIFY_WITH_TIMEOUT(
            test::has_entry_starting_with(Log(), QStringLiteral("RAKO_Version() = (RAKO: V2.07, DRWIRE: V2.07)")),
            kWaitMs);
        QCOMPARE(GetContext().Results().StateOf(*ignored), int32_t(kCompletionWaiting));

        // A failing load names the command and the remote status.
        QVERIFY(GetContext().PostRequest(test::load_project_request(project.filePath("missing.dr2"), 0)));
        const QString load_error = QStringLiteral("Error occurred: ") + padded("PRJ_LOAD", 21) +
                                   QStringLiteral(" ==> ") + padded("DR_STATUS_NOT_FOUND", 26) +
                                   QStringLiteral("\nError detail  : ");
        QTRY_VERIFY_WITH_TIMEOUT(test::has_entry_starting_with(Log(), load_error), kWaitMs);

        // These three are posted without waiting for their results. The wait for the expression
        // behind them covers them too, as an address for blinks needs the built project and the
        // debug session.
        QVERIFY(GetContext().PostRequest(test::load_project_request(project.filePath("blinky.dr2"), 0)));
        QVERIFY(GetContext().PostRequest(command_request(PRJ_BUILD, 0)));
        QVERIFY(GetContext().PostRequest(command_request(DBG_ENTER, 0)));
        const Completion blinks = run_and_wait(GetContext(), expression_request("&blinks"));
        QCOMPARE(blinks.state, int32_t(kCompletionDone));
        // The second word of the answer carries the value; the sum below confirms this with a
        // known result, 42. The address is then used for a read that has to succeed.
        const uint32_t address = blinks.value.words[1];
        QVERIFY(address != 0);
        const Completion sum = run_and_wait(GetContext(), expression_request("40 + 2"));
        QCOMPARE(sum.state, int32_t(kCompletionDone));
        QCOMPARE(sum.value.words[1], 42u);
        QCOMPARE(run_and_wait(GetContext(), memory_request(DBG_MEM_READ, address)).state, int32_t(kCompletionDone));

        QVERIFY(GetContext().PostRequest(breakpoint_request("led_toggle")));
        QCOMPARE(run_and_wait(GetContext(), command_request(DBG_ENUMERATE_BP, 0)).state, int32_t(kCompletionDone));
        auto* debug = static_cast<RecordingDebugPage*>(dialog_->DebugPage());
        // One element of value 1: the page was shown exactly one list, and it held the one
        // breakpoint created above. There is no polling here, so the list must have been shown by
        // the time the enumeration counts as done.
        QCOMPARE(debug->counts, std::vector<int32_t>{1});
    }
};

// Provides the application object that the dialog and its pages need.
QTEST_MAIN(TesterSessionTest)
#include "tester_session_test.moc"
