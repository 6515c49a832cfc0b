// rako_tester_build_bench: the whole tester following a build of 20,000
// output lines from the simulated IDE (no pacing between lines). Prints
// `name: value` lines:
//
//   lines_shown          lines in the build output box at the end
//   first_line_ms        click on "Rebuild" to the first line in the box
//   last_line_ms         click to the build's last line in the box
//   whole_output_ms      click to the whole output shown (NOTIFY_BUILD_OUTPUT)
//   longest_stall_ms     the longest time the window handled no timer event
//                        (a 10 ms heartbeat) while the build ran
//   heartbeats           heartbeat events handled while the build ran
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
#include <memory>

#include "main_dialog.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "project_page.h"
#include "register_tabs.h"
#include "rurudozs_log_box.h"
#include "tab_container.h"
#include "tester_fixture.h"

using namespace rako::tester;

namespace {
constexpr int kWarnings = 20000;
constexpr int kWaitMs = 600000;

// The example project with one more source that warns kWarnings times.
bool make_project(const QTemporaryDir& dir) {
    if (!test::CopyExampleProject(dir.path())) return false;
    QFile project(QDir(dir.path()).filePath(QStringLiteral("blinky.dr2")));
    if (!project.open(QIODevice::ReadWrite)) return false;
    QByteArray text = project.readAll();
    text.replace("file = src/led.c\n", "file = src/led.c\nfile = src/many.c\n");
    project.seek(0);
    project.write(text);
    QFile many(QDir(dir.path()).filePath(QStringLiteral("src/many.c")));
    if (!many.open(QIODevice::WriteOnly)) return false;
    for (int i = 1; i <= kWarnings; ++i) many.write(QByteArray("#warning line ") + QByteArray::number(i) + '\n');
    many.write("int many;\n");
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
}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir projectDir;
    if (!make_project(projectDir)) fail("cannot write the project");
    test::TemporarySettings settings;
    test::SimulatedIde ide;
    ide.setOptions({QStringLiteral("--pace-ms=0")});
    if (!ide.start()) fail("cannot start the simulated IDE");
    settings.connectManuallyTo(ide.port());
    SetMessageBoxHandler([](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });

    RegisterTabPages();
    auto dialog = std::make_unique<CRAKOTesterDlg>();
    dialog->Create();
    dialog->show();
    if (!wait_for([&] { return dialog->CurrentConnectionHandle() >= 0; })) fail("no connection");
    dialog->Tabs()->setCurrentIndex(CRAKOTesterTabs::kProject);
    auto* page = static_cast<CProjectDlg*>(dialog->ProjectPage());
    auto* box = page->ControlAs<QPlainTextEdit>(CProjectDlg::kBuildOutputBox);
    const QString path = QDir(projectDir.path()).filePath(QStringLiteral("blinky.dr2"));
    SetFileDialogHandler([path](const FileOpenRequest&) { return std::optional<QString>(path); });
    page->ControlAs<QPushButton>(CProjectDlg::kLoadProjectButton)->click();

    QElapsedTimer clock;
    qint64 lastBeat = 0, longestStall = 0, firstLine = -1, lastLine = -1;
    int beats = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastBeat);
        lastBeat = now;
        ++beats;
    });
    QObject::connect(box, &QPlainTextEdit::blockCountChanged, [&](int) {
        if (firstLine < 0) firstLine = clock.elapsed();
        if (lastLine < 0 && page->BuildLineText().startsWith(QStringLiteral("\"blinky.elf\""))) lastLine = clock.elapsed();
    });

    clock.start();
    heartbeat.start();
    page->ControlAs<QPushButton>(CProjectDlg::kRebuildButton)->click();
    if (!wait_for([&] { return page->BuildOutputText().contains(QStringLiteral("\"blinky.elf\" - 0 Error(s)")); })) fail("the build did not end");
    const qint64 whole = clock.elapsed();
    heartbeat.stop();

    std::printf("lines_shown: %d\n", box->document()->blockCount());
    std::printf("first_line_ms: %lld\n", static_cast<long long>(firstLine));
    std::printf("last_line_ms: %lld\n", static_cast<long long>(lastLine));
    std::printf("whole_output_ms: %lld\n", static_cast<long long>(whole));
    std::printf("longest_stall_ms: %lld\n", static_cast<long long>(longestStall));
    std::printf("heartbeats: %d\n", beats);
    dialog.reset();
    return 0;
}
