// The General page against the simulated IDE: its layout, the window
// commands on the wire, the version lines, the last-error line, and "Exit
// Dralo", which ends the IDE and starts the reconnect cycle.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <memory>

#include "command_thread.h"
#include "connection_dialog.h"
#include "general_page.h"
#include "main_dialog.h"
#include "register_tabs.h"
#include "rurudozs_log_box.h"
#include "tab_container.h"
#include "tester_fixture.h"

using namespace rako::tester;

namespace {
// An upper bound, not a delay: the QTRY macros poll and go on as soon as their condition holds.
constexpr int kWaitMs = 20000;
using G = CGeneralDlg;

// Pads on the right and never cuts: "DBG_STEP_INTO" has 13 characters, so a width of 21 adds 8
// spaces, while a name longer than the width stays whole.
QString padded(const char* name, int width) { return QString::fromLatin1(name).leftJustified(width, QLatin1Char(' ')); }

}  // namespace

class GeneralPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TemporarySettings> settings_;
    // Set by ConnectTester() alone and null in the tests without a connection, so ConnectedLine()
    // may be called only after ConnectTester().
    std::unique_ptr<test::SimulatedIde> ide_;
    std::unique_ptr<CRAKOTesterDlg> dialog_;

    // Needs OpenTester() first, as dialog_ is dereferenced unchecked; the same holds for Page()
    // and Click().
    const CRurudozSLOGBox& Log() const { return *dialog_->MainLog(); }
    CTabPage& Page() const { return *qobject_cast<CTabPage*>(dialog_->Tabs()->widget(CRAKOTesterTabs::kGeneral)); }
    void Click(int id) { Page().ControlAs<QPushButton>(id)->click(); }
    QString ConnectedLine() const {
        return QStringLiteral("Connected to Dralo (Handle: 0, Port: %1)").arg(ide_->Port());
    }

    // The tester connected to a simulated IDE of the test's own.
    void ConnectTester() {
        // The order matters: the IDE has to be started before its port can go into the settings,
        // and the settings must be written before OpenTester() builds the dialog.
        ide_ = std::make_unique<test::SimulatedIde>();
        QVERIFY(ide_->Start());
        settings_->ConnectManuallyTo(ide_->Port());
        OpenTester();
        QVERIFY(test::shorten_connect_timer(*dialog_->ConnectionPage()));
        QTRY_VERIFY_WITH_TIMEOUT(test::has_entry_starting_with(Log(), ConnectedLine()), kWaitMs);
    }
    // Chosen anew in init() for each test and given to SetPortPool() as both arguments.
    int pool_ = 0;
    void OpenTester() {
        dialog_ = std::make_unique<CRAKOTesterDlg>();
        // The pool is set before Create(), so that the dialog does not start its work with another
        // one.
        dialog_->Context().Commands().SetPortPool(pool_, pool_);
        dialog_->Create();
        dialog_->Tabs()->setCurrentIndex(CRAKOTesterTabs::kGeneral);
        dialog_->show();
    }

  private slots:
    void initTestCase() { register_tab_pages(); }
    void init() {
        settings_ = std::make_unique<test::TemporarySettings>();
        pool_ = test::free_loopback_port();
    }
    // The dialog goes first, while the IDE and the settings it works with still exist. Qt Test
    // also runs this after a failed test, and resetting an ide_ that was never made does nothing.
    void cleanup() {
        dialog_.reset();
        ide_.reset();
        settings_.reset();
    }

    void TheButtonsStandInFourGroups() {
        settings_->ConnectManuallyTo(test::free_loopback_port());
        OpenTester();
        // With the timer stopped, no connection attempt runs while the page is examined.
        dialog_->ConnectionPage()->StopConnectTimer();
        QVERIFY(dynamic_cast<CGeneralDlg*>(&Page()));
        QStringList groups;
        // findChildren() walks the children in their order under the page, so the comparison
        // checks the order of the groups as well as their titles.
        for (QGroupBox* group : Page().findChildren<QGroupBox*>()) groups << group->title();
        QCOMPARE(groups, (QStringList{"Window Control", "Application Control", "Application Information",
                                      "Error Information"}));
        const struct {
            int id;
            const char* text;
        } buttons[] = {
            {G::kShowButton, "Show"},
            {G::kHideButton, "Hide"},
            {G::kMinimizeButton, "Minimize"},
            {G::kMaximizeButton, "Maximize"},
            {G::kRestoreButton, "Restore"},
            {G::kExitButton, "Exit Dralo"},
            {G::kLocalVersionButton, "Local RAKO/DRWIRE Version"},
            {G::kRemoteVersionButton, "Remote DRWIRE Version"},
            {G::kExtendedVersionsButton, "Extended Versions"},
            {G::kLastErrorButton, "Get Last Error"},
        };
        for (const auto& button : buttons) {
            QPushButton* control = Page().ControlAs<QPushButton>(button.id);
            QVERIFY(control);
            QCOMPARE(control->text(), QString::fromLatin1(button.text));
            // The accessible description carries the control's id as a decimal number.
            QCOMPARE(control->accessibleDescription(), QString::number(button.id));
            QCOMPARE(control->isEnabled(), button.id != G::kExtendedVersionsButton);
        }
        // Show above Hide on the left; Minimize, Maximize, Restore down the right.
        const auto at = [this](int id) { return Page().Control(id)->geometry(); };
        // Qt's y axis grows downwards and bottom() is the last row inside the rectangle: a button
        // of height 20 at y 10 has bottom 29, so the next one has to start at 30 or lower to pass.
        QVERIFY(at(G::kShowButton).bottom() < at(G::kHideButton).top() &&
                at(G::kShowButton).left() == at(G::kHideButton).left());
        QVERIFY(at(G::kMinimizeButton).bottom() < at(G::kMaximizeButton).top() &&
                at(G::kMaximizeButton).bottom() < at(G::kRestoreButton).top());
        QVERIFY(at(G::kShowButton).right() < at(G::kMinimizeButton).left());
        QCOMPARE(test::layout_faults(Page()), QStringList());

        // Enter and Escape on the page do nothing.
        QTest::keyClick(&Page(), Qt::Key_Escape);
        QTest::keyClick(&Page(), Qt::Key_Return);
        // Both windows are checked because a key event that a widget ignores passes on to its
        // parent.
        QVERIFY(Page().isVisible() && dialog_->isVisible());
    }

    void WithoutAConnectionOnlyTheLocalVersionShows() {
        settings_->ConnectManuallyTo(test::free_loopback_port());
        OpenTester();
        dialog_->ConnectionPage()->StopConnectTimer();
        Click(G::kRemoteVersionButton);
        Click(G::kHideButton);
        Click(G::kLastErrorButton);
        Click(G::kLocalVersionButton);
        // Requests run in order: once the version line is there, the ones
        // before it have run and left nothing.
        QTRY_COMPARE_WITH_TIMEOUT(Log().GetCount(), 2, kWaitMs);
        // Entry 0 was there before the clicks and is not examined. Comparing all the text from
        // entry 1 on with a list of one shows that the three earlier clicks added no line.
        QCOMPARE(test::entry_texts(Log(), 1),
                 QStringList{QStringLiteral("RAKO_Version() = (RAKO: V2.07, DRWIRE: V2.07)")});
        QVERIFY(dynamic_cast<const TraceTrace*>(Log().GetItem(1)));
    }

    void RequestsAndTheirLinesAgainstTheIde() {
        ConnectTester();
        // The clicks follow one another without waiting; the line of the version request, queued
        // last, is what the test then waits for.
        for (int id : {G::kShowButton, G::kHideButton, G::kMinimizeButton, G::kMaximizeButton, G::kRestoreButton})
            Click(id);
        Click(G::kRemoteVersionButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            test::has_entry_starting_with(Log(), QStringLiteral("RAKO_GEN_DRWIRE_VERSION (DRWIRE: V2.07)")), kWaitMs);
        for (const char* name :
             {"GEN_SHOW", "GEN_HIDE", "GEN_MINIMIZE", "GEN_MAXIMIZE", "GEN_RESTORE", "GEN_GET_VERSION"}) {
            const auto sent = test::entries_with(Log(), {QStringLiteral("[-->]"), QString::fromLatin1(name)});
            // Exactly one entry per command and direction, so a request sent twice fails as surely
            // as one that is absent.
            QVERIFY2(sent.size() == 1, name);
            const auto answered = test::entries_with(Log(), {QStringLiteral("[<--]"), QString::fromLatin1(name)});
            // The size is tested first, since front() on an empty result would be undefined.
            QVERIFY2(answered.size() == 1 && !dynamic_cast<const TraceError*>(answered.front()), name);
        }
        QVERIFY(dynamic_cast<const TraceTrace*>(
            test::entries_with(Log(), {QStringLiteral("RAKO_GEN_DRWIRE_VERSION (DRWIRE: V2.07)")}).front()));

        // A refused command from any page: "Get Last Error" repeats its error line.
        QVERIFY(dialog_->Context().PostRequest(command_request(DBG_STEP_INTO, dialog_->CurrentConnectionHandle())));
        Click(G::kLastErrorButton);
        // This is a prefix that stops before the detail text, so the wording of the detail is left
        // open. The status name has 23 characters and gets 3 spaces to reach 26.
        const QString error = QStringLiteral("Error occurred: ") + padded("DBG_STEP_INTO", 21) +
                              QStringLiteral(" ==> ") + padded("DR_STATUS_NOT_DEBUGGING", 26) +
                              QStringLiteral("\nError detail  : ");
        // One line comes from the refused step and the second from the button.
        QTRY_COMPARE_WITH_TIMEOUT(test::count_entries_starting_with(Log(), error), 2, kWaitMs);
        for (const TraceEvent* line : test::entries_with(Log(), {QStringLiteral("Error occurred: ")}))
            QVERIFY(dynamic_cast<const TraceError*>(line));
    }

    void ExitEndsTheIdeAndStartsTheReconnectCycle() {
        ConnectTester();
        const QList<qint64> before = test::child_processes(QStringLiteral("rako-sim"));
        // Seeing one simulator process here gives meaning to the empty list awaited below.
        QCOMPARE(before.size(), 1);
        Click(G::kExitButton);
        // There is no wait on purpose: the timer has to be running when click() returns.
        QVERIFY2(dialog_->ConnectionPage()->ConnectTimerActive(), "the reconnect cycle starts at once");
        // The library asks the IDE to exit before it closes: the IDE ends.
        QTRY_VERIFY_WITH_TIMEOUT(test::child_processes(QStringLiteral("rako-sim")).isEmpty(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            !test::entries_with(Log(), {QStringLiteral("[-->]"), QStringLiteral("GEN_EXIT")}).empty(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(dialog_->ControlAs<QLabel>(CRAKOTesterDlg::kStatusText)->text(),
                                  QStringLiteral("Not Connected\n"), kWaitMs);
        // The cycle keeps trying: an IDE back on the port is found again.
        QVERIFY(ide_->Restart());
        // The first match dates from ConnectTester(), the second from the reconnection. The line
        // contains the port, so the restarted IDE must be reached on the port ConnectedLine() now
        // reports.
        QTRY_COMPARE_WITH_TIMEOUT(test::count_entries_starting_with(Log(), ConnectedLine()), 2, kWaitMs);
    }

    void ExitWithoutAConnectionStillStartsTheCycle() {
        settings_->ConnectManuallyTo(test::free_loopback_port());
        OpenTester();
        // Stopped first, so that an active timer at the end can only have been started by the
        // click.
        dialog_->ConnectionPage()->StopConnectTimer();
        Click(G::kExitButton);
        QVERIFY(dialog_->ConnectionPage()->ConnectTimerActive());
    }
};

// Supplies main() with an application object. The .moc include after it is needed because the
// Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(GeneralPageTest)
#include "general_page_test.moc"
