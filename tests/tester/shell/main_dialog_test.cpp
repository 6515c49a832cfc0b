// The main dialog: its title and log header, the log switches' defaults and
// stored values, the status text and progress bar driven by notifications,
// the log levels' entry kinds, Clear Log, and the settings written at the end.
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <memory>

#include "about_dialog.h"
#include "command_thread.h"
#include "completion.h"
#include "connection_dialog.h"
#include "dialog_layer/message_box.h"
#include "dialog_layer/settings_store.h"
#include "main_dialog.h"
#include "notifications.h"
#include "rurudozs_log_box.h"
#include "tab_container.h"
#include "tester_fixture.h"

using namespace rako::tester;

namespace {
// Nothing listens on port 1, so any attempt fails at once.
constexpr int kNoIdePort = 1;

// The pointer from ControlAs is used unchecked, so the id must belong to an existing QLabel of
// this dialog.
QString label_text(const CRAKOTesterDlg& dialog, int id) { return dialog.ControlAs<QLabel>(id)->text(); }

// The first start launches the simulated IDE beside the program.
QString simulated_ide_beside_program() { return QCoreApplication::applicationDirPath() + QStringLiteral("/rako-sim"); }

// Opens the store anew on each call, so a check sees what is stored at that moment. The
// organisation name and application key must match the ones the dialog writes under, or the checks
// would read an empty store.
QSettings store() { return QSettings(QStringLiteral("Ostrel"), settings::application_key()); }

// Counts the events of one type that reach a widget, and swallows them.
class EventSwallower : public QObject {
  public:
    // Qt drops an event filter when the filter object is destroyed, so a swallower may live on the
    // stack and go before its target.
    EventSwallower(QObject* target, QEvent::Type type) : type_(type) { target->installEventFilter(this); }
    // Returning true ends the delivery: the target's own handler does not run. Other event types
    // return false and pass through untouched.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != type_) return false;
        ++count;
        return true;
    }
    int count = 0;

  private:
    QEvent::Type type_;
};
}  // namespace

// Each test runs with a settings directory and a dialog of its own. Stored values a test needs
// must be written before OpenDialog, since the controls are expected to show them as soon as it
// returns.
class MainDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TemporarySettings> settings_;
    // Declared after settings_ so that it is destroyed first, because the dialog still writes
    // values while it goes.
    std::unique_ptr<CRAKOTesterDlg> dialog_;

    // A dialog that makes no connection attempt of its own: its connect
    // timer is stopped before it could fire.
    CRAKOTesterDlg& OpenDialog() {
        // A test that opens a second dialog must reset dialog_ first. The assignment builds the
        // new dialog before it destroys the old one, so the new one would otherwise read the store
        // before the old one had written to it.
        dialog_ = std::make_unique<CRAKOTesterDlg>();
        dialog_->Create();
        dialog_->ConnectionPage()->StopConnectTimer();
        return *dialog_;
    }

  private slots:
    void init() { settings_ = std::make_unique<test::TemporarySettings>(); }
    void cleanup() {
        // The order matters: destroying the dialog writes its connection values, and they must
        // land in this test's temporary store. Qt Test calls cleanup after a failed test as well.
        dialog_.reset();
        settings_.reset();
    }

    void FirstStartShowsTheDefaults() {
        CRAKOTesterDlg& dialog = OpenDialog();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("RAKO Tester V2.07"));
        // The header is an entry like the others, at index 0. That is why later tests start
        // reading at entry 1.
        QCOMPARE(test::entry_texts(*dialog.MainLog()), QStringList{QStringLiteral("RAKO TESTER LOG")});
        QCOMPARE(label_text(dialog, CRAKOTesterDlg::kStatusText), QStringLiteral("Not Connected"));
        QCOMPARE(label_text(dialog, CRAKOTesterDlg::kProgressText), QString());
        // The dialog is not shown here, so isVisible() would be false for each control. isHidden()
        // tells whether the bar itself was hidden.
        QVERIFY(dialog.Control(CRAKOTesterDlg::kProgressBar)->isHidden());
        QVERIFY(!dialog.ControlAs<QCheckBox>(CRAKOTesterDlg::kRawDataBox)->isChecked());
        QVERIFY(dialog.ControlAs<QCheckBox>(CRAKOTesterDlg::kTraceBox)->isChecked());
        // -1 stands for no connection made so far; after a lost connection the old handle stays
        // instead.
        QCOMPARE(dialog.CurrentConnectionHandle(), -1);
        QVERIFY(dialog.Context().Commands().Running());
        // This has to be checked while the dialog is open, because closing and destroying it do
        // write values.
        QVERIFY2(store().allKeys().isEmpty(), "reading the settings creates nothing");

        const QStringList captions = {"Connection", "General", "Project", "Debug", "Vantor"};
        QCOMPARE(dialog.Tabs()->count(), 5);
        for (int i = 0; i < 5; ++i) QCOMPARE(dialog.Tabs()->tabText(i), captions[i]);
        QCOMPARE(dialog.Tabs()->currentIndex(), 0);
    }

    // The id is carried as decimal text in the accessible description, which layout_faults also
    // uses to name a control. The button 1066 is described as "1066" while its accessible name
    // stays "Clear Log".
    void ControlsCarryTheirIdsForAssistiveTechnology() {
        CRAKOTesterDlg& dialog = OpenDialog();
        dialog.show();
        for (int id : {1102, 1110, 1111, 1008, 1107, 1108, 1066, 1009}) {
            QAccessibleInterface* control = QAccessible::queryAccessibleInterface(dialog.Control(id));
            QVERIFY(control);
            QCOMPARE(control->text(QAccessible::Description), QString::number(id));
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(dialog.Control(1066))->text(QAccessible::Name),
                 QStringLiteral("Clear Log"));
    }

    void TheAboutBoxIsOfferedOnTheWindow() {
        CRAKOTesterDlg& dialog = OpenDialog();
        QVERIFY(!dialog.windowIcon().isNull());
        // With this policy Qt builds the context menu from the widget's actions(), so the order
        // checked below is the order in the menu: the separator, then the About entry.
        QCOMPARE(dialog.contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(dialog.actions().size(), 2);
        QVERIFY(dialog.actions()[0]->isSeparator());
        QCOMPARE(dialog.actions()[1]->text(), QStringLiteral("&About RAKO Tester..."));
        QCOMPARE(dialog.actions()[1]->shortcut(), QKeySequence(Qt::Key_F1));
        CAboutDlg about(&dialog);
        about.Create();
        QCOMPARE(about.windowTitle(), QStringLiteral("About RAKO Tester"));
        // The expected size goes through the dialog's own Units, so no pixel numbers are fixed
        // here.
        QCOMPARE(about.size(), QSize(about.Units().X(189), about.Units().Y(55)));
        QVERIFY(about.findChild<QPushButton*>(QStringLiteral("id1"))->isDefault());
        bool shown = false;
        // The |= keeps a match found earlier, so one label with exactly this text is enough,
        // wherever it stands among the children.
        for (QLabel* label : about.findChildren<QLabel*>()) shown |= label->text() == QStringLiteral("RAKO Tester");
        QVERIFY(shown);
        // The button is found by its object name. click() works on a dialog that was not shown,
        // and the result can be read right after it.
        about.findChild<QPushButton*>(QStringLiteral("id1"))->click();
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    // The stored values are the reverse of the defaults, Raw 1 and Trace 0, so the checks prove
    // that the store was read. One click on each box then turns them into Raw 0 and Trace 1.
    void TheLogSwitchesAreStoredAsLastClicked() {
        settings::write_int(QStringLiteral("LogControl"), QStringLiteral("Raw"), 1);
        settings::write_int(QStringLiteral("LogControl"), QStringLiteral("Trace"), 0);
        CRAKOTesterDlg& dialog = OpenDialog();
        QVERIFY(dialog.ControlAs<QCheckBox>(CRAKOTesterDlg::kRawDataBox)->isChecked());
        QVERIFY(!dialog.ControlAs<QCheckBox>(CRAKOTesterDlg::kTraceBox)->isChecked());
        dialog.ControlAs<QCheckBox>(CRAKOTesterDlg::kTraceBox)->click();
        dialog.ControlAs<QCheckBox>(CRAKOTesterDlg::kRawDataBox)->click();
        // Ending the dialog stops the command thread and leaves the log switches stored. The
        // connection values are not there yet, so the check for the port must come before the
        // reset below.
        dialog.done(0);
        QVERIFY(!dialog.Context().Commands().Running());
        QCOMPARE(store().value("LogControl/Raw").toInt(), 0);
        QCOMPARE(store().value("LogControl/Trace").toInt(), 1);
        QVERIFY2(!store().contains("Connection/Port"), "the connection values follow with the dialog object");
        // Destroying the dialog writes the connection values. The test changed none of them, so
        // the defaults appear: Auto 1, Mode 0, Port 4823.
        dialog_.reset();
        QCOMPARE(store().value("Connection/Auto").toInt(), 1);
        QCOMPARE(store().value("Connection/AppCmd").toString(), simulated_ide_beside_program());
        QCOMPARE(store().value("Connection/Mode").toInt(), 0);
        QCOMPARE(store().value("Connection/Port").toInt(), 4823);
    }

    void ConnectionNotificationsDriveTheStatus() {
        // Auto is stored as 0 here, so a connection attempt by the cycle would go to the closed
        // port instead of launching the simulated IDE.
        settings_->ConnectManuallyTo(kNoIdePort);
        CRAKOTesterDlg& dialog = OpenDialog();
        // No event loop runs between this call and the checks, so they rely on the notification
        // being handled before send_notification returns.
        send_notification(Connected{3, 4823});
        // The text set by a notification ends in a line break. The text at the start has none, so
        // the two forms of "Not Connected" do not compare equal.
        QCOMPARE(label_text(dialog, CRAKOTesterDlg::kStatusText),
                 QStringLiteral("Connected (Handle: 3, Port: 4823)\n"));
        QCOMPARE(dialog.CurrentConnectionHandle(), 3);
        QCOMPARE(test::entry_texts(*dialog.MainLog(), 1),
                 QStringList{QStringLiteral("Connected to Dralo (Handle: 3, Port: 4823)")});
        QVERIFY(dynamic_cast<const TraceMessage*>(dialog.MainLog()->GetItem(1)));
        // A connection ends the reconnect cycle; losing it, below, starts the cycle again.
        QVERIFY(!dialog.ConnectionPage()->ConnectTimerActive());

        send_notification(ConnectionLost{3});
        QCOMPARE(label_text(dialog, CRAKOTesterDlg::kStatusText), QStringLiteral("Not Connected\n"));
        QCOMPARE(test::entry_texts(*dialog.MainLog(), 2),
                 QStringList{QStringLiteral("Lost connection to Dralo (Handle: 3)")});
        QVERIFY(dynamic_cast<const TraceError*>(dialog.MainLog()->GetItem(2)));
        QCOMPARE(dialog.CurrentConnectionHandle(), 3);  // kept until a new connection
        QVERIFY2(dialog.ConnectionPage()->ConnectTimerActive(), "the reconnect cycle runs");
        dialog.ConnectionPage()->StopConnectTimer();

        // The second round ends with NotConnected, which carries no handle. Status and cycle
        // behave as after ConnectionLost, and handle 4 stays just as 3 did.
        send_notification(Connected{4, 5101});
        send_notification(NotConnected{});
        QCOMPARE(label_text(dialog, CRAKOTesterDlg::kStatusText), QStringLiteral("Not Connected\n"));
        QCOMPARE(dialog.CurrentConnectionHandle(), 4);
        QVERIFY(dialog.ConnectionPage()->ConnectTimerActive());
    }

    void TheAutoStartBoxChoosesWhatCanBeEdited() {
        CRAKOTesterDlg& dialog = OpenDialog();
        CConnectionDlg& page = *dialog.ConnectionPage();
        auto* command = page.ControlAs<QLineEdit>(CConnectionDlg::kCommandBox);
        auto* port = page.ControlAs<QLineEdit>(CConnectionDlg::kPortBox);
        auto* modes = page.ControlAs<QComboBox>(CConnectionDlg::kModeList);
        QCOMPARE(command->text(), simulated_ide_beside_program());
        QCOMPARE(port->text(), QStringLiteral("4823"));
        QCOMPARE(modes->count(), 2);
        QCOMPARE(modes->itemText(0), QStringLiteral("NORMAL"));
        QCOMPARE(modes->itemText(1), QStringLiteral("LABVIEW"));
        QCOMPARE(modes->currentIndex(), 0);
        // Auto-start is on by default: the command and the mode can be changed and the port
        // cannot. The click below turns each of the three round and also disables the browse
        // button.
        QVERIFY(!command->isReadOnly() && port->isReadOnly() && modes->isEnabled());
        // Five characters hold the largest TCP port, 65535.
        QCOMPARE(port->maxLength(), 5);

        page.ControlAs<QCheckBox>(CConnectionDlg::kAutoStartBox)->click();
        QVERIFY(command->isReadOnly() && !port->isReadOnly() && !modes->isEnabled());
        QVERIFY(!page.Control(CConnectionDlg::kBrowseButton)->isEnabled());
        QVERIFY2(page.ConnectTimerActive(), "a click starts the reconnect cycle");
    }

    void OnlyCommittedConnectionValuesAreStored() {
        settings_->ConnectManuallyTo(4000);
        {
            CRAKOTesterDlg& dialog = OpenDialog();
            // Setting the text alone commits nothing, so destroying the dialog writes back the
            // 4000 it had read.
            dialog.ConnectionPage()->ControlAs<QLineEdit>(CConnectionDlg::kPortBox)->setText(QStringLiteral("5000"));
            // The reference taken above dangles after this reset, so the block must end without
            // using it. The reset also has to come before the store is read, because the
            // destruction does the writing.
            dialog_.reset();
        }
        QCOMPARE(store().value("Connection/Port").toInt(), 4000);
        {
            CRAKOTesterDlg& dialog = OpenDialog();
            CConnectionDlg& page = *dialog.ConnectionPage();
            page.ControlAs<QLineEdit>(CConnectionDlg::kPortBox)->setText(QStringLiteral("5000"));
            // The first click takes Auto from 0 to 1 and the 5000 with it. The second brings Auto
            // back to 0, so the store ends with Port 5000 and Auto 0.
            page.ControlAs<QCheckBox>(CConnectionDlg::kAutoStartBox)->click();  // on: commits
            page.ControlAs<QCheckBox>(CConnectionDlg::kAutoStartBox)->click();  // off again
            dialog_.reset();
        }
        QCOMPARE(store().value("Connection/Port").toInt(), 5000);
        QCOMPARE(store().value("Connection/Auto").toInt(), 0);
    }

    void APortThatIsNoNumberIsRefusedAndTheCycleRunsAnyway() {
        settings_->ConnectManuallyTo(4000);
        QStringList told;
        // The handler stands in for the real box, which would wait for a user, and it holds a
        // reference to the local list.
        set_message_box_handler([&told](const QString& message) { told << message; });
        CRAKOTesterDlg& dialog = OpenDialog();
        CConnectionDlg& page = *dialog.ConnectionPage();
        page.ControlAs<QLineEdit>(CConnectionDlg::kPortBox)->setText(QString());
        page.ControlAs<QCheckBox>(CConnectionDlg::kAutoStartBox)->click();
        // The handler must be taken out before the list goes out of scope. No check stands between
        // setting and removing it, because a failing check returns from the test and would leave
        // the reference dangling.
        set_message_box_handler({});
        QCOMPARE(told, QStringList{QStringLiteral("Please enter an integer.")});
        QVERIFY(page.ConnectTimerActive());
        dialog_.reset();
        // The refused text does not replace the committed port, so 4000 is written back although
        // the edit box was empty.
        QCOMPARE(store().value("Connection/Port").toInt(), 4000);
        QCOMPARE(store().value("Connection/Auto").toInt(), 1);  // committed before the port
    }

    void ProgressNotificationsDriveTheBar() {
        CRAKOTesterDlg& dialog = OpenDialog();
        auto* bar = dialog.ControlAs<QProgressBar>(CRAKOTesterDlg::kProgressBar);
        // The range arrives as text, and the leading blank must not spoil the number: " 250" gives
        // a maximum of 250.
        send_notification(ProgressInit{{" 250"}});
        QVERIFY(!bar->isHidden());
        QCOMPARE(bar->maximum(), 250);
        QCOMPARE(bar->value(), 0);
        send_notification(ProgressText{{"Erasing flash"}});
        QCOMPARE(label_text(dialog, CRAKOTesterDlg::kProgressText), QStringLiteral("Erasing flash"));
        // Six positions from 0 to 250, both ends included. At 250 the bar is full and must still
        // report its value, because ProgressStop is what resets it.
        for (int i = 0; i <= 250; i += 50) {
            send_notification(ProgressSet{{std::to_string(i)}});
            QCOMPARE(bar->value(), i);
        }
        send_notification(ProgressStop{});
        QVERIFY(bar->isHidden());
        QCOMPARE(bar->value(), 0);
        QCOMPARE(label_text(dialog, CRAKOTesterDlg::kProgressText), QString());
    }

    // A range of 0 is an empty bar, never Qt's busy bar; positions stay in
    // the range as the platform's bar keeps them.
    void TheProgressBarKeepsItsPositionInsideTheRange_data() {
        // Both columns are text because the notifications carry text, which is how a range can be
        // no number at all.
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("position");
        QTest::addColumn<double>("filled");
        QTest::newRow("not a number") << "many"
                                      << "50" << 0.0;
        QTest::newRow("zero") << "0"
                              << "100" << 0.0;
        QTest::newRow("negative") << "-5"
                                  << "3" << 0.0;
        QTest::newRow("half") << "250"
                              << "125" << 0.5;
        // 300 is held at the end of the range, so the bar is 250 of 250 filled, which gives 1.0.
        // In the next row -7 is held at 0.
        QTest::newRow("beyond the end") << "250"
                                        << "300" << 1.0;
        QTest::newRow("below the start") << "250"
                                         << "-7" << 0.0;
    }
    void TheProgressBarKeepsItsPositionInsideTheRange() {
        QFETCH(QString, range);
        QFETCH(QString, position);
        QFETCH(double, filled);
        CRAKOTesterDlg& dialog = OpenDialog();
        auto* bar = dialog.ControlAs<QProgressBar>(CRAKOTesterDlg::kProgressBar);
        send_notification(ProgressInit{{range.toStdString()}});
        // Qt draws a busy bar when minimum and maximum are both 0. The check also keeps the
        // divisor below from being zero.
        QVERIFY2(bar->maximum() > bar->minimum(), "not drawn as a busy bar");
        send_notification(ProgressSet{{position.toStdString()}});
        // The filled share is compared instead of the raw value, so the rows hold whatever range
        // the dialog picks for an empty bar. For example, 125 of 250 gives 0.5.
        QCOMPARE(double(bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum()), filled);
    }

    void TheWindowHasASystemMenuAndAMinimiseBoxButNoSizing() {
        CRAKOTesterDlg& dialog = OpenDialog();
        const Qt::WindowFlags flags = dialog.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes are what fixes the window's size.
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    }

    // The right button on a log box reaches no menu, not even the window's
    // own; elsewhere on the window it offers "About".
    void TheRightButtonOnTheLogDoesNothing() {
        CRAKOTesterDlg& dialog = OpenDialog();
        // The filter sits on the dialog, so it counts the menu events that travel up to it from a
        // child that did not take them.
        EventSwallower menus(&dialog, QEvent::ContextMenu);  // swallowed: no menu opens
        const int& menus_asked = menus.count;
        QWidget* viewport = dialog.MainLog()->viewport();
        // The event goes to the viewport because that is the child of a scroll area that receives
        // the mouse. A count of 0 afterwards means the event stopped before the dialog.
        QContextMenuEvent on_log(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &on_log);
        QCOMPARE(menus_asked, 0);
        QWidget* status = dialog.Control(CRAKOTesterDlg::kStatusText);
        // The label does not take the event, so Qt hands it on to the parents and the dialog sees
        // it once. This also proves that the swallower works, which the 0 above could not show.
        QContextMenuEvent on_status(QContextMenuEvent::Mouse, QPoint(2, 2), status->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(status, &on_status);
        QCOMPARE(menus_asked, 1);
    }

    // An assistive tool's toggle action changes the state without a click;
    // the dialog reacts to the change all the same.
    void AnAccessibleToggleCountsAsAClick() {
        CRAKOTesterDlg& dialog = OpenDialog();
        // QVERIFY returns from the function it stands in, here the lambda, which therefore has to
        // return void.
        const auto toggle = [](QWidget* box) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
            QVERIFY(accessible && accessible->actionInterface());
            accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        };
        toggle(dialog.Control(CRAKOTesterDlg::kRawDataBox));
        toggle(dialog.Control(CRAKOTesterDlg::kTraceBox));
        CConnectionDlg& page = *dialog.ConnectionPage();
        toggle(page.Control(CConnectionDlg::kAutoStartBox));
        QVERIFY2(page.ControlAs<QLineEdit>(CConnectionDlg::kCommandBox)->isReadOnly(), "the auto-start handler ran");
        QVERIFY2(page.ConnectTimerActive(), "the reconnect cycle runs");
        // There is no done() in this test, so the log switches have to reach the store without it.
        // From the defaults Raw 0, Trace 1 and Auto 1, one toggle each gives 1, 0 and 0.
        dialog_.reset();
        QCOMPARE(store().value("LogControl/Raw").toInt(), 1);
        QCOMPARE(store().value("LogControl/Trace").toInt(), 0);
        QCOMPARE(store().value("Connection/Auto").toInt(), 0);
    }

    void LogLevelsBecomeEntryKinds() {
        CRAKOTesterDlg& dialog = OpenDialog();
        // The header is item 0, so level n stands at item n + 1 for 0 to 5, and eight lines make
        // nine items. The levels 6 and -1 lie outside that range and become errors, at items 7 and
        // 8.
        for (int32_t level : {0, 1, 2, 3, 4, 5, 6, -1}) send_log_line(level, "line %d %s\n");
        const CRurudozSLOGBox& log = *dialog.MainLog();
        QCOMPARE(log.GetCount(), 9);
        // dynamic_cast also accepts derived classes, so the two exclusions are needed to tell a
        // plain message from a comment or a trace.
        QVERIFY(dynamic_cast<const TraceMessage*>(log.GetItem(1)) &&
                !dynamic_cast<const TraceComment*>(log.GetItem(1)) && !dynamic_cast<const TraceTrace*>(log.GetItem(1)));
        QVERIFY(dynamic_cast<const TraceComment*>(log.GetItem(2)));
        QVERIFY(dynamic_cast<const TraceWarning*>(log.GetItem(3)));
        QVERIFY(dynamic_cast<const TraceData*>(log.GetItem(4)));
        QVERIFY(dynamic_cast<const TraceError*>(log.GetItem(5)));
        QVERIFY(dynamic_cast<const TraceTrace*>(log.GetItem(6)));
        QVERIFY(dynamic_cast<const TraceError*>(log.GetItem(7)));
        QVERIFY(dynamic_cast<const TraceError*>(log.GetItem(8)));
        // The text is not used as a format: the percent signs come through as they are, and the
        // line break at the end is dropped.
        QCOMPARE(log.GetItemText(8), QStringLiteral("line %d %s"));
    }

    void ALongLineIsCutTo1024Characters() {
        CRAKOTesterDlg& dialog = OpenDialog();
        dialog.AddLogLine(LEVEL_MESSAGE, QString(5000, QLatin1Char('y')));
        QCOMPARE(dialog.MainLog()->GetItemText(1).size(), 1024);
    }

    void ClearLogKeepsTheHeader() {
        CRAKOTesterDlg& dialog = OpenDialog();
        // Clearing a log that holds just the header must leave that one item in place.
        dialog.ControlAs<QPushButton>(CRAKOTesterDlg::kClearButton)->click();
        QCOMPARE(dialog.MainLog()->GetCount(), 1);
        // The texts contain a line break, so clearing has to take away whole entries, with no
        // second line left behind the header.
        for (int i = 0; i < 20; ++i) dialog.AddLogLine(LEVEL_ERROR, QStringLiteral("two\nlines"));
        dialog.ControlAs<QPushButton>(CRAKOTesterDlg::kClearButton)->click();
        QCOMPARE(test::entry_texts(*dialog.MainLog()), QStringList{QStringLiteral("RAKO TESTER LOG")});
    }

    // Each answer completes the request whose ticket it carries, and only
    // a request that is waited for.
    void ResultNotificationsCompleteTheirOwnRequest() {
        CRAKOTesterDlg& dialog = OpenDialog();
        Completions& results = dialog.Context().Results();
        results.Expect(7);
        results.Expect(8);
        results.Expect(9);
        // The tickets are answered one at a time, and 8 is checked after the answer to 7, to show
        // that an answer leaves the others waiting.
        send_notification(Failed{7});
        QCOMPARE(results.StateOf(7), int32_t(kCompletionFailed));
        QCOMPARE(results.StateOf(8), int32_t(kCompletionWaiting));
        send_notification(Succeeded{8});
        QCOMPARE(results.StateOf(8), int32_t(kCompletionDone));
        send_notification(ExpressionValue{9, {{VTT_int, 42, 0}}});
        QCOMPARE(results.StateOf(9), int32_t(kCompletionDone));
        // The state was seen as done just before, so Wait has its result at hand. The value keeps
        // the order given above: the type first, then 42 in words[1].
        QCOMPARE(results.Wait(9).value.words[1], 42u);
        send_notification(Succeeded{10});  // nobody waits for it: nothing kept
        // A ticket that nobody expects reads as waiting, the same as one still unanswered, so this
        // state alone does not prove that a request exists.
        QCOMPARE(results.StateOf(10), int32_t(kCompletionWaiting));
    }
};

// Supplies a main() with the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(MainDialogTest)
#include "main_dialog_test.moc"
