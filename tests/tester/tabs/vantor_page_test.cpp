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

    CVNTDlg& page() const { return *dynamic_cast<CVNTDlg*>(dialog_->VantorPage()); }
    const CRurudozSLOGBox& vantor() const { return *page().Log(); }
    const CRurudozSLOGBox& main_log() const { return *dialog_->MainLog(); }

  private slots:
    void initTestCase() { register_tab_pages(); }
    void init() {
        settings_ = std::make_unique<test::TemporarySettings>();
        settings_->connectManuallyTo(test::FreeLoopbackPort());
        dialog_ = std::make_unique<CRAKOTesterDlg>();
        dialog_->Create();
        dialog_->ConnectionPage()->StopConnectTimer();
    }
    void cleanup() {
        dialog_.reset();
        settings_.reset();
    }

    void aNewPageShowsItsTitleInTheLogFont() {
        QCOMPARE(test::EntryTexts(vantor()), QStringList{QStringLiteral("VANTOR LOG")});
        QVERIFY(dynamic_cast<const TraceMessage*>(vantor().GetItem(0)));
        // "Lucida Console" where installed, else the same stand-in as the main log's.
        QCOMPARE(vantor().GetLogFont().family(), main_log().GetLogFont().family());
        QCOMPARE(vantor().GetLogFont().pointSize(), 8);
        QCOMPARE(page().Control(CVNTDlg::kLogBox), static_cast<QWidget*>(page().Log()));
        QCOMPARE(page().Control(CVNTDlg::kClearButton)->accessibleDescription(),
                 QString::number(CVNTDlg::kClearButton));
        dialog_->show();
        QCOMPARE(test::LayoutFaults(page()), QStringList());
        // The button sits at the right end of the strip above the log.
        const QRect button = page().Control(CVNTDlg::kClearButton)->geometry();
        const QRect box = page().Log()->geometry();
        QVERIFY(button.bottom() < box.top());
        QVERIFY(page().width() - button.right() < button.width() / 2);
        QCOMPARE(box.width(), page().width());
    }

    void agentTrafficGoesToThisPageOnly() {
        log_traffic(traffic("[VNT]", "50% done %d"));
        QCOMPARE(test::EntryTexts(vantor(), 1), QStringList{QString::fromStdString(traffic("[VNT]", "50% done %d"))});
        QVERIFY(dynamic_cast<const TraceMessage*>(vantor().GetItem(1)));
        QCOMPARE(main_log().GetCount(), 1);

        // A tag anywhere but right after the time stamp is not the agent's.
        log_traffic(traffic("[VNT]", "late", "123:34:56.78"));
        QCOMPARE(vantor().GetCount(), 2);
        QCOMPARE(test::EntryTexts(main_log(), 1).size(), 1);
        QVERIFY(dynamic_cast<const TraceError*>(main_log().GetItem(1)));
    }

    void textsAreCutAt1023Characters() {
        send_vantor_line(0, std::string(5000, 'v'));
        QCOMPARE(vantor().GetItemText(1), QString(1023, QLatin1Char('v')));
        page().AddVantorLine(0, QString(1023, QLatin1Char('w')) + QStringLiteral("cut"));
        QCOMPARE(vantor().GetItemText(2), QString(1023, QLatin1Char('w')));
    }

    void otherLevelsAreErrors() {
        page().AddVantorLine(3, QStringLiteral("agent fault"));
        QVERIFY(dynamic_cast<const TraceError*>(vantor().GetItem(1)));
        page().AddVantorLine(0, QStringLiteral("agent note"));
        QVERIFY(!dynamic_cast<const TraceError*>(vantor().GetItem(2)));
    }

    void clearLogKeepsTheTitle() {
        for (int i = 0; i < 5; ++i) log_traffic(traffic("[VNT]", "blink\nsecond line"));
        QCOMPARE(test::EntryTexts(vantor()).size(), 6);
        page().ControlAs<QPushButton>(CVNTDlg::kClearButton)->click();
        QCOMPARE(test::EntryTexts(vantor()), QStringList{QStringLiteral("VANTOR LOG")});
        // The main log's own button leaves this one alone, and the other way round.
        log_traffic(traffic("[VNT]", "kept"));
        dialog_->ControlAs<QPushButton>(CRAKOTesterDlg::kClearButton)->click();
        QCOMPARE(vantor().GetCount(), 2);
    }

    // The right button on the page's log reaches no menu, the window's
    // own included.
    void theRightButtonOnTheLogDoesNothing() {
        int menus = 0;
        struct Swallow : QObject {
            int* count;
            explicit Swallow(int* c) : count(c) {}
            bool eventFilter(QObject*, QEvent* event) override {
                return event->type() == QEvent::ContextMenu && ++*count;
            }
        } swallow(&menus);
        dialog_->installEventFilter(&swallow);
        QWidget* viewport = page().Log()->viewport();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), viewport->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(viewport, &click);
        QCOMPARE(menus, 0);
        QWidget* button = page().Control(CVNTDlg::kClearButton);
        QContextMenuEvent beside(QContextMenuEvent::Mouse, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(button, &beside);
        QCOMPARE(menus, 1);
    }
};

QTEST_MAIN(VantorPageTest)
#include "vantor_page_test.moc"
