// The Vantor page: its title line and font, the traffic routed to it (and
// only it), agent texts shown as sent and cut at 1023 characters, error
// levels, and "Clear Log" keeping the title.
#include <QApplication>
#include <QContextMenuEvent>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "connection_dialog.h"
#include "main_dialog.h"
#include "notifications.h"
#include "register_tabs.h"
#include "rurudozs_log_box.h"
#include "tester_callbacks.h"
#include "tester_fixture.h"
#include "vantor_page.h"

using namespace rako::tester;

namespace {
// A traffic entry as the library's log writes it: time stamp, blank, tag.
std::string traffic(const char* tag, const std::string& rest, const char* stamp = "12:34:56.78") {
    return std::string(stamp) + " " + tag + " [VNT_MESSAGE          ] " + rest;
}
void log_traffic(const std::string& entry) { tester_log_callback(entry.c_str(), int32_t(entry.size())); }
}  // namespace

class VantorPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TemporarySettings> settings_;
    std::unique_ptr<CRAKOTesterDlg> dialog_;

    CVNTDlg& Page() const { return *dynamic_cast<CVNTDlg*>(dialog_->VantorPage()); }
    const CRurudozSLOGBox& Vantor() const { return *Page().Log(); }
    const CRurudozSLOGBox& MainLog() const { return *dialog_->MainLog(); }

  private slots:
    void initTestCase() { register_tab_pages(); }
    void init() {
        settings_ = std::make_unique<test::TemporarySettings>();
        settings_->ConnectManuallyTo(test::free_loopback_port());
        dialog_ = std::make_unique<CRAKOTesterDlg>();
        dialog_->Create();
        dialog_->ConnectionPage()->StopConnectTimer();
    }
    void cleanup() {
        dialog_.reset();
        settings_.reset();
    }

    void ANewPageShowsItsTitleInTheLogFont() {
        QCOMPARE(test::entry_texts(Vantor()), QStringList{QStringLiteral("VANTOR LOG")});
        QVERIFY(dynamic_cast<const TraceMessage*>(Vantor().GetItem(0)));
        // "Lucida Console" where installed, else the same stand-in as the main log's.
        QCOMPARE(Vantor().GetLogFont().family(), MainLog().GetLogFont().family());
        QCOMPARE(Vantor().GetLogFont().pointSize(), 8);
        QCOMPARE(Page().Control(CVNTDlg::kLogBox), static_cast<QWidget*>(Page().Log()));
        QCOMPARE(Page().Control(CVNTDlg::kClearButton)->accessibleDescription(),
                 QString::number(CVNTDlg::kClearButton));
        dialog_->show();
        QCOMPARE(test::layout_faults(Page()), QStringList());
        // The button sits at the right end of the strip above the log.
        const QRect button = Page().Control(CVNTDlg::kClearButton)->geometry();
        const QRect box = Page().Log()->geometry();
        QVERIFY(button.bottom() < box.top());
        QVERIFY(Page().width() - button.right() < button.width() / 2);
        QCOMPARE(box.width(), Page().width());
    }

    void AgentTrafficGoesToThisPageOnly() {
        log_traffic(traffic("[VNT]", "50% done %d"));
        QCOMPARE(test::entry_texts(Vantor(), 1), QStringList{QString::fromStdString(traffic("[VNT]", "50% done %d"))});
        QVERIFY(dynamic_cast<const TraceMessage*>(Vantor().GetItem(1)));
        QCOMPARE(MainLog().GetCount(), 1);

        // A tag anywhere but right after the time stamp is not the agent's.
        log_traffic(traffic("[VNT]", "late", "123:34:56.78"));
        QCOMPARE(Vantor().GetCount(), 2);
        QCOMPARE(test::entry_texts(MainLog(), 1).size(), 1);
        QVERIFY(dynamic_cast<const TraceError*>(MainLog().GetItem(1)));
    }

    void TextsAreCutAt1023Characters() {
        send_vantor_line(0, std::string(5000, 'v'));
        QCOMPARE(Vantor().GetItemText(1), QString(1023, QLatin1Char('v')));
        Page().AddVantorLine(0, QString(1023, QLatin1Char('w')) + QStringLiteral("cut"));
        QCOMPARE(Vantor().GetItemText(2), QString(1023, QLatin1Char('w')));
    }

    void OtherLevelsAreErrors() {
        Page().AddVantorLine(3, QStringLiteral("agent fault"));
        QVERIFY(dynamic_cast<const TraceError*>(Vantor().GetItem(1)));
        Page().AddVantorLine(0, QStringLiteral("agent note"));
        QVERIFY(!dynamic_cast<const TraceError*>(Vantor().GetItem(2)));
    }

    void ClearLogKeepsTheTitle() {
        for (int i = 0; i < 5; ++i) log_traffic(traffic("[VNT]", "blink\nsecond line"));
        QCOMPARE(test::entry_texts(Vantor()).size(), 6);
        Page().ControlAs<QPushButton>(CVNTDlg::kClearButton)->click();
        QCOMPARE(test::entry_texts(Vantor()), QStringList{QStringLiteral("VANTOR LOG")});
        // The main log's own button leaves this one alone, and the other way round.
        log_traffic(traffic("[VNT]", "kept"));
        dialog_->ControlAs<QPushButton>(CRAKOTesterDlg::kClearButton)->click();
        QCOMPARE(Vantor().GetCount(), 2);
    }

    // The right button on the page's log reaches no menu, the window's
    // own included.
    void TheRightButtonOnTheLogDoesNothing() {
        int menus = 0;
        struct Swallow : QObject {
            int* count;
            explicit Swallow(int* c) : count(c) {}
            bool eventFilter(QObject*, QEvent* event) override {
                return event->type() == QEvent::ContextMenu && ++*count;
            }
        } swallow(&menus);
        dialog_->installEventFilter(&swallow);
        QWidget* viewport = Page().Log()->viewport();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), viewport->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(viewport, &click);
        QCOMPARE(menus, 0);
        QWidget* button = Page().Control(CVNTDlg::kClearButton);
        QContextMenuEvent beside(QContextMenuEvent::Mouse, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(button, &beside);
        QCOMPARE(menus, 1);
    }
};

QTEST_MAIN(VantorPageTest)
#include "vantor_page_test.moc"
