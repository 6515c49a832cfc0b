// Writes one PNG of the tester's window per page, after the tester has
// connected to a simulated IDE that it launched itself, with its settings in
// a temporary folder (never the user's own) and the IDE on a free port.
//
//   rako-tester-screenshots DIR
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <cstdio>
#include <memory>

#include "command_thread.h"
#include "dialog_layer/settings_store.h"
#include "main_dialog.h"
#include "register_tabs.h"
#include "tab_container.h"
#include "tester_fixture.h"
#include "tour_steps.h"

using namespace rako::tester;

namespace {
constexpr int kRedrawSettleMs = 300;  // the log boxes redraw 100 ms after the last line

int run_tour(const QDir& out) {
    test::TemporarySettings settings;
    settings::write_string(QStringLiteral("Connection"), QStringLiteral("AppCmd"), test::simulated_ide_program());
    const int port = test::free_loopback_port();
    QTemporaryDir project;
    if (!test::copy_example_project(project.path())) {
        std::fprintf(stderr, "screenshot tour: cannot copy the example project\n");
        return 1;
    }

    register_tab_pages();
    auto dialog = std::make_unique<CRAKOTesterDlg>();
    dialog->Context().Commands().SetPortPool(port, port);
    dialog->Create();
    dialog->show();
    tour::Tour tour{*dialog, project.filePath(QStringLiteral("blinky.dr2"))};
    const auto connected = [&] {
        return dialog->ControlAs<QLabel>(CRAKOTesterDlg::kStatusText)->text().startsWith("Connected");
    };
    if (!tour.WaitFor(connected)) {
        std::fprintf(stderr, "screenshot tour: the tester did not connect to %s\n",
                     qPrintable(test::simulated_ide_program()));
        return 1;
    }
    for (const tour::Step& step : tour::steps()) {
        dialog->Tabs()->setCurrentIndex(step.page);
        if (step.prepare && !step.prepare(tour)) return 1;
        const QDeadlineTimer settled(kRedrawSettleMs);
        tour.WaitFor([&] { return settled.hasExpired(); });
        const QString file = out.filePath(QString::fromLatin1(step.file));
        if (!dialog->grab().save(file)) {
            std::fprintf(stderr, "screenshot tour: cannot write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
    }
    dialog->done(0);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "screenshot tour: cannot create %s\n", argv[1]);
        return 1;
    }
    return run_tour(out);
}
