// The layer under the dialogs: controls made and placed from a table in
// dialog units, ids as accessible descriptions, data exchange with the
// integer-entry message, the settings store, the synchronous message.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <atomic>
#include <mutex>
#include <set>
#include <string>

#include "dialog_layer/data_exchange.h"
#include "dialog_layer/dialog.h"
#include "dialog_layer/message_box.h"
#include "dialog_layer/message_pump.h"
#include "dialog_layer/settings_store.h"
#include "notification_hand_over.h"
#include "tester_fixture.h"

using namespace rako::tester;

namespace {
constexpr ControlItem kControls[] = {
    {kNoId, ControlKind::Label, "Count", 4, 4, 40, 8, kStyleNone},
    {2001, ControlKind::Edit, "", 48, 2, 40, 14, kStyleNone},
    {2002, ControlKind::CheckBox, "Enabled", 4, 20, 60, 10, kStyleNone},
    {2003, ControlKind::DropDownList, "", 4, 34, 80, 60, kStyleNone},
    {2004, ControlKind::PushButton, "Hidden", 100, 2, 50, 14, kHidden},
    {2005, ControlKind::PushButton, "Press", 100, 20, 50, 14, kStyleNone},
    {1, ControlKind::DefaultButton, "OK", 100, 40, 50, 14, kStyleNone},
};
constexpr DialogTemplate kLayout{500, "Sample", 200, 100, kControls};

class SampleDlg : public CDialog {
  public:
    SampleDlg() : CDialog(kLayout, Role::TopLevel) {}
    int32_t count = 7;
    int32_t enabled = 1;
    int32_t choice = 1;
    int32_t after = 0;

  protected:
    // The same list serves both directions, in this order. Towards the controls the last binding
    // wins, so box 2001 shows "after"; from the controls both members get the box's number.
    void Exchange(DataExchange& dx) override {
        dx.Int(2001, count);
        dx.Check(2002, enabled);
        dx.ListIndex(2003, choice);
        dx.Int(2001, after);  // bound after the count, to show that a failure stops the list
    }
    // The items are inserted before the base class runs, so that item 1 exists when choice = 1 is
    // moved to the list.
    void OnInitDialog() override {
        auto* list = ControlAs<QComboBox>(2003);
        list->insertItem(0, QStringLiteral("zero"));
        list->insertItem(1, QStringLiteral("one"));
        CDialog::OnInitDialog();
    }
};

// Keeps the numbers of the log lines it handles and the thread it ran on.
class Receiver : public NotificationSink {
  public:
    void OnNotification(Notification& notification) override {
        threads_seen.insert(QThread::currentThread());
        numbers.push_back(std::stoi(std::get<LogLine>(notification).text));
    }
    std::set<QThread*> threads_seen;
    std::vector<int> numbers;
};
Notification numbered(int n) { return LogLine{LEVEL_MESSAGE, std::to_string(n)}; }
}  // namespace

class DialogLayerTest : public QObject {
    Q_OBJECT
  private slots:
    void DialogUnitsScaleByTheFontsCharacterSize() {
        const DialogUnits units(6, 13);
        QCOMPARE(units.X(4), 6);
        QCOMPARE(units.Y(8), 13);
        QCOMPARE(units.X(671), (671 * 6 * 2 + 4) / 8);
        QCOMPARE(units.Rect(3, 229, 132, 8),
                 QRect(units.X(3), units.Y(229), units.X(135) - units.X(3), units.Y(237) - units.Y(229)));
    }

    void ControlsArePlacedFromTheTable() {
        SampleDlg dialog;
        dialog.Create();
        const DialogUnits& units = dialog.Units();
        QCOMPARE(dialog.size(), QSize(units.X(200), units.Y(100)));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Sample"));
        QCOMPARE(dialog.Control(2001)->geometry(), units.Rect(48, 2, 40, 14));
        QCOMPARE(dialog.Control(2002)->geometry(), units.Rect(4, 20, 60, 10));
        QVERIFY(dialog.Control(2004)->isHidden());
        QVERIFY(!dialog.Control(2003)->isHidden());
        QVERIFY(!dialog.Control(kNoId));
    }

    void EveryControlWithAnIdCarriesItForAssistiveTechnology() {
        SampleDlg dialog;
        dialog.Create();
        dialog.show();
        for (const ControlItem& item : kControls) {
            if (item.id == kNoId) continue;
            QAccessibleInterface* control = QAccessible::queryAccessibleInterface(dialog.Control(item.id));
            QVERIFY(control);
            QCOMPARE(control->text(QAccessible::Description), QString::number(item.id));
        }
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(dialog.Control(2002));
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Enabled"));
    }

    // As in the platform's dialogs: Enter and Space press the focused button;
    // Enter elsewhere presses the default button.
    void EnterPressesTheFocusedButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("accepted");
        QTest::newRow("Enter") << int(Qt::Key_Return) << 1 << 0;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 1 << 0;
        QTest::newRow("Space") << int(Qt::Key_Space) << 1 << 0;
    }
    void EnterPressesTheFocusedButton() {
        QFETCH(int, key);
        SampleDlg dialog;
        dialog.Create();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        int pressed = 0, accepted = 0;
        connect(dialog.ControlAs<QPushButton>(2005), &QPushButton::clicked, this, [&] { ++pressed; });
        connect(&dialog, &QDialog::accepted, this, [&] { ++accepted; });
        dialog.Control(2005)->setFocus();
        QTest::keyClick(dialog.Control(2005), Qt::Key(key));
        QTEST(pressed, "pressed");
        QTEST(accepted, "accepted");

        dialog.Control(2001)->setFocus();
        QTest::keyClick(dialog.Control(2001), Qt::Key_Return);
        QCOMPARE(pressed, 1);
        QCOMPARE(accepted, 1);
    }

    void DataExchangeMovesBothWays() {
        SampleDlg dialog;
        dialog.Create();
        QCOMPARE(dialog.ControlAs<QLineEdit>(2001)->text(), QStringLiteral("0"));  // "after" was moved last
        dialog.ControlAs<QLineEdit>(2001)->setText(QStringLiteral(" -42 "));
        dialog.ControlAs<QCheckBox>(2002)->setChecked(false);
        dialog.ControlAs<QComboBox>(2003)->setCurrentIndex(0);
        QVERIFY(dialog.ControlsToMembers());
        QCOMPARE(dialog.count, -42);
        QCOMPARE(dialog.enabled, 0);
        QCOMPARE(dialog.choice, 0);
        dialog.choice = 5;  // outside the list: no selection
        dialog.MembersToControls();
        QCOMPARE(dialog.ControlAs<QComboBox>(2003)->currentIndex(), -1);
        QVERIFY(dialog.ControlsToMembers());
        QCOMPARE(dialog.choice, 5);  // kept while the list shows none
    }

    void ATextThatIsNoIntegerIsRefused_data() {
        QTest::addColumn<QString>("text");
        for (const char* text : {"", "12a", "abc", "4294967296", "1 2", "+"})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void ATextThatIsNoIntegerIsRefused() {
        QFETCH(QString, text);
        QStringList told;
        set_message_box_handler([&told](const QString& message) { told << message; });
        SampleDlg dialog;
        dialog.Create();
        dialog.ControlAs<QLineEdit>(2001)->setText(text);
        dialog.ControlAs<QCheckBox>(2002)->setChecked(false);
        QVERIFY(!dialog.ControlsToMembers());
        set_message_box_handler({});
        QCOMPARE(told, QStringList{QStringLiteral("Please enter an integer.")});
        QCOMPARE(dialog.count, 7);
        QCOMPARE(dialog.enabled, 1);  // bound after the failing field: untouched
    }

    void ReadingTheStoreNeverCreatesAValue() {
        test::TemporarySettings store;
        QVERIFY(store.File().startsWith(store.Path()));
        QCOMPARE(settings::read_int(QStringLiteral("Connection"), QStringLiteral("Port"), 4823), 4823);
        QCOMPARE(settings::read_string(QStringLiteral("Connection"), QStringLiteral("AppCmd"), QStringLiteral("x")),
                 QStringLiteral("x"));
        QVERIFY(QSettings(QStringLiteral("Ostrel"), settings::application_key()).allKeys().isEmpty());
        settings::write_int(QStringLiteral("Connection"), QStringLiteral("Port"), 5000);
        settings::write_string(QStringLiteral("Connection"), QStringLiteral("AppCmd"), QStringLiteral("/opt/ide"));
        QCOMPARE(settings::read_int(QStringLiteral("Connection"), QStringLiteral("Port"), 4823), 5000);
        QCOMPARE(settings::read_string(QStringLiteral("Connection"), QStringLiteral("AppCmd"), {}),
                 QStringLiteral("/opt/ide"));
        QCOMPARE(settings::application_key(), QStringLiteral("dialog_layer_test"));
    }

    // Notifications from another thread are handled on the hand-over's
    // own thread, all of them, in the order sent; one sent from its own
    // thread is handled at once, after those already waiting.
    void TheHandOverKeepsOrderAndLosesNothing() {
        Receiver receiver;
        NotificationHandOver hand_over(receiver);
        constexpr int kSent = 3 * int(NotificationHandOver::kCapacity);
        std::unique_ptr<QThread> sender(QThread::create([&] {
            for (int i = 0; i < kSent; ++i) hand_over.Send(numbered(i));
        }));
        sender->start();
        QTRY_VERIFY(sender->isFinished());  // it waits for room while this thread does not handle
        hand_over.Send(numbered(kSent));
        QCOMPARE(receiver.numbers.size(), size_t(kSent + 1));
        for (int i = 0; i <= kSent; ++i) QCOMPARE(receiver.numbers[size_t(i)], i);
        QCOMPARE(receiver.threads_seen, std::set<QThread*>{QThread::currentThread()});
    }

    // Another thread holds a lock while its sends wait for this thread
    // (the hand-over is full); this thread needs the same lock. Waiting for
    // it plainly would hang both.
    void ACallNeedingALockWhoseHolderSendsHereReturns() {
        Receiver receiver;
        NotificationHandOver hand_over(receiver);
        std::mutex lock;
        std::atomic<bool> holding{false};
        std::unique_ptr<QThread> holder(QThread::create([&] {
            std::lock_guard<std::mutex> hold(lock);
            holding = true;
            for (int i = 0; i <= int(NotificationHandOver::kCapacity); ++i) hand_over.Send(numbered(i));
        }));
        holder->start();
        while (!holding) QThread::yieldCurrentThread();
        bool locked = false;
        run_while_pumping([&] {
            std::lock_guard<std::mutex> hold(lock);
            locked = true;
        });
        QVERIFY(locked);
        holder->wait();
        hand_over.HandlePending();
        QCOMPARE(receiver.numbers.size(), NotificationHandOver::kCapacity + 1);
        QCOMPARE(receiver.threads_seen, std::set<QThread*>{QThread::currentThread()});
    }
};

QTEST_MAIN(DialogLayerTest)
#include "dialog_layer_test.moc"
