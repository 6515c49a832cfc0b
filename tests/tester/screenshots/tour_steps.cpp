/*
 * Brings the tester's dialog into the state that each picture shows. A step names an output file,
 * a page and, where needed, a function that clicks, types or posts requests and then waits for
 * text that proves the result. The waits go through Tour::WaitFor, which keeps the event loop
 * running, and a function that gives up prints a reason and returns false. The steps share one
 * dialog and one project folder, so their order counts: the debug step cancels the build that the
 * project step leaves running.
 */
#include "tour_steps.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command_thread.h"
#include "debug_page.h"
#include "dialog_layer/file_dialog.h"
#include "general_page.h"
#include "main_dialog.h"
#include "project_page.h"
#include "rurudozs_log_box.h"
#include "tab_container.h"
#include "tester_fixture.h"
#include "vantor_page.h"

namespace rako::tester::tour {

namespace {
// Returning false lets a caller report and give up in one return statement.
bool fail(const char* why) {
    std::fprintf(stderr, "screenshot tour: %s\n", why);
    return false;
}

// The General page after its version buttons, and a refused command's
// error line in the log.
bool show_versions(Tour& tour) {
    auto* page = qobject_cast<CTabPage*>(tour.dialog.Tabs()->widget(CRAKOTesterTabs::kGeneral));
    page->ControlAs<QPushButton>(CGeneralDlg::kLocalVersionButton)->click();
    page->ControlAs<QPushButton>(CGeneralDlg::kRemoteVersionButton)->click();
    // No earlier step enters the debugger, so this request is expected to be refused, and its
    // error line in the main log ends the wait.
    tour.dialog.Context().PostRequest(command_request(DBG_STEP_INTO, tour.dialog.CurrentConnectionHandle()));
    if (!tour.WaitFor([&] {
            return 0 < test::count_entries_containing(*tour.dialog.MainLog(),
                                                      QStringLiteral("Error occurred: DBG_STEP_INTO"));
        }))
        return fail("the General page's lines did not show");
    return true;
}

// The example program built and running, its agent messages in the page.
bool run_example_program(Tour& tour) {
    const int32_t handle = tour.dialog.CurrentConnectionHandle();
    for (const RequestRecord& request :
         {test::load_project_request(tour.example_project, handle), command_request(PRJ_BUILD, handle),
          command_request(DBG_ENTER, handle), command_request(DBG_START_EXECUTION, handle)}) {
        // The request is posted again until PostRequest returns true. The wait ends at that first
        // success, so the four requests are accepted once each and in this order.
        if (!tour.WaitFor([&] { return tour.dialog.Context().PostRequest(request); }))
            return fail("the command thread takes no requests");
    }
    const CRurudozSLOGBox& vantor = *dynamic_cast<CVNTDlg&>(*tour.dialog.VantorPage()).Log();
    // Counting first keeps messages already in the log from satisfying the wait: with 3 present,
    // it ends at 8.
    const int before = test::count_entries_containing(vantor, QStringLiteral("VNT_MESSAGE"));
    if (!tour.WaitFor(
            [&] { return test::count_entries_containing(vantor, QStringLiteral("VNT_MESSAGE")) >= before + 5; }))
        return fail("no agent messages from the example program");
    tour.dialog.Context().PostRequest(command_request(DBG_STOP_EXECUTION, handle));
    if (!tour.WaitFor([&] {
            return 0 < test::count_entries_containing(*tour.dialog.MainLog(),
                                                      QStringLiteral("[<-T] CDr3Client::DBG_STOP_EXECUTION"));
        }))
        return fail("the example program did not stop");
    return true;
}
// Lines of build output a source adds to the build, so that the picture
// catches the build while it runs.
constexpr int kExtraWarnings = 300;

// These casts are not checked at run time, so the dialog must really hold pages of these types.
CProjectDlg& project_page(Tour& tour) { return static_cast<CProjectDlg&>(*tour.dialog.ProjectPage()); }
CDebugDlg& debug_page(Tour& tour) { return static_cast<CDebugDlg&>(*tour.dialog.DebugPage()); }
// The click runs directly connected slots before it returns, and a disabled button ignores it.
void click(CDialog& page, int id) { page.ControlAs<QPushButton>(id)->click(); }
void type(CDialog& page, int id, const QString& text) { page.ControlAs<QLineEdit>(id)->setText(text); }

// The Project page while a rebuild runs: the example project loaded through
// "Load Project...", with a source that warns a few hundred times.
bool show_build_running(Tour& tour) {
    CProjectDlg& page = project_page(tour);
    // The path is relative to the project file's folder, whose src folder must exist, since
    // opening a file doesn't create it.
    QFile warnings(QFileInfo(tour.example_project).dir().filePath(QStringLiteral("src/warnings.c")));
    if (!warnings.open(QIODevice::WriteOnly)) return fail("cannot write src/warnings.c");
    for (int i = 1; i <= kExtraWarnings; ++i) warnings.write("#warning check the LED timing\n");
    // Closing writes out buffered text, so the compiler sees the whole file.
    warnings.close();
    const QString project = tour.example_project;
    // The handler answers the file request with the project path, so nobody has to choose a file.
    // It is replaced by an empty one straight after the click, so the request has to be made
    // during the click.
    set_file_dialog_handler([project](const FileOpenRequest&) { return std::optional<QString>(project); });
    click(page, CProjectDlg::kLoadProjectButton);
    set_file_dialog_handler({});
    type(page, CProjectDlg::kGroupNameBox, QStringLiteral("Source"));
    type(page, CProjectDlg::kFileNameBox, QStringLiteral("src/warnings.c"));
    click(page, CProjectDlg::kAddFileButton);
    click(page, CProjectDlg::kRebuildButton);
    // The first warning is enough. Waiting for the end of the build would lose the running state
    // that the picture is meant to show.
    if (!tour.WaitFor([&] { return page.BuildLineText().contains(QStringLiteral("warning:")); }))
        return fail("the rebuild shows no lines");
    return true;
}

// The Debug page stopped at a breakpoint on a line of the example, its
// address evaluated; the build of the step before cancelled and redone.
bool show_breakpoint_hit(Tour& tour) {
    CProjectDlg& project = project_page(tour);
    // This relies on the rebuild left running by the step before. The cancellation must show in
    // the output before the file list changes and a new build starts.
    click(project, CProjectDlg::kCancelBuildButton);
    if (!tour.WaitFor([&] { return project.BuildOutputText().contains(QStringLiteral("Build cancelled.")); }))
        return fail("the build was not cancelled");
    // No group or file name is typed here; the deletion works with what the Project page holds
    // from the step before.
    click(project, CProjectDlg::kDeleteFileButton);
    click(project, CProjectDlg::kRebuildButton);
    if (!tour.WaitFor([&] { return project.BuildOutputText().contains(QStringLiteral("0 Error(s)")); }))
        return fail("the rebuild failed");

    CDebugDlg& page = debug_page(tour);
    const CRurudozSLOGBox& log = *tour.dialog.MainLog();
    click(page, CDebugDlg::kStartDebuggerButton);
    type(page, CDebugDlg::kBreakpointExpressionBox, QStringLiteral("main.c:23"));
    click(page, CDebugDlg::kCreateBreakpointButton);
    auto* list = page.ControlAs<QListWidget>(CDebugDlg::kBreakpointList);
    // The count is read without a wait, so the click itself must add the entry, and the list must
    // have been empty before.
    if (list->count() != 1) return fail("the breakpoint is not listed");
    click(page, CDebugDlg::kStartExecutionButton);
    if (!tour.WaitFor([&] { return test::count_entries_containing(log, QStringLiteral("eReason:EXEC")) > 0; }))
        return fail("the breakpoint was not hit");
    type(page, CDebugDlg::kExpressionBox, QStringLiteral("&blinks"));
    click(page, CDebugDlg::kCalcButton);
    list->setCurrentRow(0);
    return true;
}
}  // namespace

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0. It may be called many times, and side effects in it repeat until it returns true.
// Events are handled between the tests, without which the dialog could not progress; a slow
// handler can delay the return past the timeout.
bool Tour::WaitFor(const std::function<bool()>& ready, int timeout_ms) const {
    const QDeadlineTimer deadline(timeout_ms);
    while (!ready()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. A null function means that the page is pictured without preparation.
const std::vector<Step>& steps() {
    static const std::vector<Step> kSteps = {
        {"connection.png", CRAKOTesterTabs::kConnection, nullptr},
        {"general.png", CRAKOTesterTabs::kGeneral, show_versions},
        {"project.png", CRAKOTesterTabs::kProject, show_build_running},
        {"debug.png", CRAKOTesterTabs::kDebug, show_breakpoint_hit},
        {"vantor.png", CRAKOTesterTabs::kVantor, run_example_program},
    };
    return kSteps;
}

}  // namespace rako::tester::tour
