// rako_tester_build_bench: the whole tester following a build of many output
// lines from the simulated IDE (no pacing between lines), once with 20,000
// and once with 100,000 warning lines (a hundred a source, as many as the
// simulated IDE shows of one). Prints `name: value` lines for each
// run, N being its number of warnings:
//
//   lines_N_build_lines       build lines the Project page was shown
//   lines_N_output_lines      lines in the build output box at the end
//   lines_N_first_line_ms     click on "Rebuild" to the first build line shown
//   lines_N_last_line_ms      click to the build's last line shown
//   lines_N_whole_output_ms   click to the whole output shown (NOTIFY_BUILD_OUTPUT)
//   lines_N_longest_stall_ms  the longest time the window handled no timer
//                             event (a 10 ms heartbeat) while the build ran
//   lines_N_heartbeats        heartbeat events handled while the build ran
//
// and, for the 100,000-line run, the goal: followed in at most 3000 ms, the
// window never more than 50 ms without handling its timer.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>

#include "dialog_layer/file_dialog.h"
#include "dialog_layer/message_box.h"
#include "main_dialog.h"
#include "project_page.h"
#include "register_tabs.h"
#include "rurudozs_log_box.h"
#include "tab_container.h"
#include "tester_fixture.h"

using namespace rako::tester;

namespace {
constexpr int kWaitMs = 600000;
constexpr int kRuns[] = {20000, 100000};
constexpr int kGoalLines = 100000;
constexpr qint64 kGoalFollowMs = 3000;
constexpr qint64 kGoalStallMs = 50;

// The Project page with the time of each build line it is shown.
class TimedProjectPage : public CProjectDlg {
  public:
    using CProjectDlg::CProjectDlg;
    void ShowBuildLine(const QString& line) override {
        CProjectDlg::ShowBuildLine(line);
        if (!clock) return;
        ++lines;
        if (first_line < 0) first_line = clock->elapsed();
        if (line.startsWith(QStringLiteral("\"blinky.elf\""))) last_line = clock->elapsed();
    }
    const QElapsedTimer* clock = nullptr;
    int lines = 0;
    qint64 first_line = -1, last_line = -1;
};

// The simulated IDE shows at most this many warnings of one source.
constexpr int kWarningsPerSource = 100;

// The example project with more sources that warn `warnings` times in all.
bool make_project(const QTemporaryDir& dir, int warnings) {
    if (!test::copy_example_project(dir.path())) return false;
    QFile project(QDir(dir.path()).filePath(QStringLiteral("blinky.dr2")));
    if (!project.open(QIODevice::ReadWrite)) return false;
    QByteArray text = project.readAll();
    QByteArray sources;
    for (int first = 1, n = 0; first <= warnings; first += kWarningsPerSource, ++n) {
        const QByteArray name = "src/many" + QByteArray::number(n) + ".c";
        sources += "file = " + name + '\n';
        QFile many(QDir(dir.path()).filePath(QString::fromLatin1(name)));
        if (!many.open(QIODevice::WriteOnly)) return false;
        for (int i = first; i < first + kWarningsPerSource && i <= warnings; ++i) {
            many.write(QByteArray("#warning line ") + QByteArray::number(i) + '\n');
        }
        many.write("int many" + QByteArray::number(n) + ";\n");
    }
    text.replace("file = src/led.c\n", "file = src/led.c\n" + sources);
    project.seek(0);
    project.write(text);
    return true;
}

bool wait_for(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kWaitMs) return false;
        QTest::qWait(5);
    }
    return true;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "rako_tester_build_bench: %s\n", what);
    std::exit(1);
}

struct Figures {
    qint64 whole = 0;
    qint64 longest_stall = 0;
};

Figures run(int warnings) {
    QTemporaryDir project_dir;
    if (!make_project(project_dir, warnings)) fail("cannot write the project");
    test::TemporarySettings settings;
    test::SimulatedIde ide;
    ide.SetOptions({QStringLiteral("--pace-ms=0")});
    if (!ide.Start()) fail("cannot start the simulated IDE");
    settings.ConnectManuallyTo(ide.Port());

    auto dialog = std::make_unique<CRAKOTesterDlg>();
    dialog->Create();
    dialog->show();
    if (!wait_for([&] { return dialog->CurrentConnectionHandle() >= 0; })) fail("no connection");
    dialog->Tabs()->setCurrentIndex(CRAKOTesterTabs::kProject);
    auto* page = static_cast<TimedProjectPage*>(dialog->ProjectPage());
    auto* box = page->ControlAs<QPlainTextEdit>(CProjectDlg::kBuildOutputBox);
    const QString path = QDir(project_dir.path()).filePath(QStringLiteral("blinky.dr2"));
    set_file_dialog_handler([path](const FileOpenRequest&) { return std::optional<QString>(path); });
    page->ControlAs<QPushButton>(CProjectDlg::kLoadProjectButton)->click();

    QElapsedTimer clock;
    qint64 last_beat = 0, longest_stall = 0;
    int beats = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest_stall = std::max(longest_stall, now - last_beat);
        last_beat = now;
        ++beats;
    });

    clock.start();
    page->clock = &clock;
    heartbeat.start();
    page->ControlAs<QPushButton>(CProjectDlg::kRebuildButton)->click();
    const auto whole_output_shown = [&] {
        const QString& output = page->BuildOutputText();
        return output.contains(QStringLiteral("\"blinky.elf\" - 0 Error(s)")) &&
               box->document()->blockCount() == output.count(QLatin1Char('\n')) + 1;
    };
    if (!wait_for(whole_output_shown)) fail("the build did not end");
    const qint64 whole = clock.elapsed();
    QTest::qWait(100);  // the beat after the whole output was set counts too
    heartbeat.stop();
    page->clock = nullptr;

    const auto print = [warnings](const char* name, long long value) {
        std::printf("lines_%d_%s: %lld\n", warnings, name, value);
    };
    print("build_lines", page->lines);
    print("output_lines", box->document()->blockCount());
    print("first_line_ms", page->first_line);
    print("last_line_ms", page->last_line);
    print("whole_output_ms", whole);
    print("longest_stall_ms", longest_stall);
    print("heartbeats", beats);
    std::fflush(stdout);
    dialog.reset();
    return {whole, longest_stall};
}
}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    set_message_box_handler([](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });
    register_tab_pages();
    registered_tab_pages().project = [](QWidget* parent, TesterContext& context) {
        return new TimedProjectPage(parent, context);
    };
    for (int warnings : kRuns) {
        const Figures figures = run(warnings);
        if (warnings != kGoalLines) continue;
        const bool met = figures.whole <= kGoalFollowMs && figures.longest_stall <= kGoalStallMs;
        std::printf("goal_%d_lines: followed in %lld ms (goal <= %lld), longest stall %lld ms (goal <= %lld): %s\n",
                    warnings, static_cast<long long>(figures.whole), static_cast<long long>(kGoalFollowMs),
                    static_cast<long long>(figures.longest_stall), static_cast<long long>(kGoalStallMs),
                    met ? "met" : "missed");
    }
    return 0;
}
