// rako_logbox_bench: what the tester's log box costs in a burst. Prints
// `name: value` lines, on whatever Qt platform it is started on (offscreen
// when none is set).
//
//   add_*        10,000 entries added back to back, as a build's output
//                arrives, and the cost per entry
//   relayed_*    the same with the event loop run after every entry, as the
//                GUI thread does between notifications: how many paints the
//                burst cost and when the last line was on the screen
//   repaint_*    one paint of a full page (median of many)
#include "rurudozs_log_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kEntries = 10000;

QString traffic_line(int i) {
    return QStringLiteral("12:34:56.%1 [<==] [PRJ_BUILD_OUTPUT     ] Building file main_%2.c: 0 errors, 0 warnings")
        .arg(i % 100, 2, 10, QLatin1Char('0'))
        .arg(i);
}

// Counts the paints the log box's visible area receives.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

std::unique_ptr<CRurudozSLOGBox> make_log(bool limit) {
    auto box = std::make_unique<CRurudozSLOGBox>();
    box->resize(900, 420);
    box->SetLogFont(QStringLiteral("Lucida Console"));
    box->AddEntry(std::make_unique<TraceMessage>(QStringLiteral("RAKO TESTER LOG")));
    if (limit) {
        box->SetEntryLimit();
        box->EnforceEntryLimit();
    }
    box->show();
    if (!QTest::qWaitForWindowExposed(box.get())) {
        std::fprintf(stderr, "the log box was never shown\n");
        std::exit(1);
    }
    QTest::qWait(150);  // let the title's redraw pass
    return box;
}

using MakeEntry = std::function<std::unique_ptr<TraceEvent>(int)>;

void print(const char* name, double value, const char* unit) { std::printf("%s: %.3f %s\n", name, value, unit); }

void add_figures(const char* name, bool limit, const MakeEntry& make) {
    auto box = make_log(limit);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kEntries; ++i) box->AddEntry(make(i));
    const double ms = clock.nsecsElapsed() / 1e6;
    std::printf("%s_10000_ms: %.3f ms (%d items kept)\n", name, ms, box->GetCount());
    std::printf("%s_per_entry_us: %.3f us\n", name, ms * 1000 / kEntries);
}

void relayed_figures(const MakeEntry& make) {
    auto box = make_log(true);
    PaintCounter counter;
    box->viewport()->installEventFilter(&counter);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kEntries; ++i) {
        box->AddEntry(make(i));
        QCoreApplication::processEvents();
    }
    const double added = clock.nsecsElapsed() / 1e6;
    const int paints_during_burst = counter.paints;
    while (box->IsRedrawSuspended() || counter.paints == paints_during_burst)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double shown = clock.nsecsElapsed() / 1e6;
    print("relayed_10000_added_ms", added, "ms");
    print("relayed_10000_last_line_shown_ms", shown, "ms");
    std::printf("relayed_10000_paints: %d\n", counter.paints);
}

void repaint_figures(const char* name, bool limit) {
    auto box = make_log(limit);
    for (int i = 0; i < kEntries; ++i) box->AddEntry(std::make_unique<TraceComment>(traffic_line(i)));
    QTest::qWait(150);
    std::vector<double> samples;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer clock;
        clock.start();
        box->viewport()->repaint();
        samples.push_back(clock.nsecsElapsed() / 1e3);
    }
    std::sort(samples.begin(), samples.end());
    std::printf("%s_median_us: %.1f us (%d lines of %d items on screen)\n", name, samples[samples.size() / 2],
                std::min(box->GetItemsPerPage() + 1, box->GetCount()), box->GetCount());
    print((std::string(name) + "_p99_us").c_str(), samples[samples.size() * 99 / 100], "us");
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const MakeEntry one_line = [](int i) { return std::make_unique<TraceComment>(traffic_line(i)); };
    const MakeEntry three_lines = [](int i) {
        return std::make_unique<TraceError>(traffic_line(i) + "\nError detail  : line two\nline three");
    };
    add_figures("add_one_line", true, one_line);
    add_figures("add_three_lines", true, three_lines);
    add_figures("add_one_line_unlimited", false, one_line);
    relayed_figures(one_line);
    repaint_figures("repaint_page", true);
    repaint_figures("repaint_page_unlimited", false);
    return 0;
}
