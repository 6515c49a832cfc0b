#include "tour_steps.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command_thread.h"
#include "general_page.h"
#include "main_dialog.h"
#include "rurudozs_log_box.h"
#include "tab_container.h"
#include "tester_fixture.h"
#include "vantor_page.h"

namespace rako::tester::tour {

namespace {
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
    PostRequest(CommandRequest(DBG_STEP_INTO, tour.dialog.CurrentConnectionHandle()));
    if (!tour.WaitFor([&] { return 0 < test::CountEntriesContaining(*tour.dialog.MainLog(), QStringLiteral("Error occurred: DBG_STEP_INTO")); }))
        return fail("the General page's lines did not show");
    return true;
}

// The example program built and running, its agent messages in the page.
bool run_example_program(Tour& tour) {
    const int32_t handle = tour.dialog.CurrentConnectionHandle();
    for (const RequestRecord& request : {test::LoadProjectRequest(tour.exampleProject, handle), CommandRequest(PRJ_BUILD, handle),
                                         CommandRequest(DBG_ENTER, handle), CommandRequest(DBG_START_EXECUTION, handle)}) {
        if (!tour.WaitFor([&] { return PostRequest(request); })) return fail("the command thread takes no requests");
    }
    const CRurudozSLOGBox& vantor = *dynamic_cast<CVNTDlg&>(*tour.dialog.VantorPage()).Log();
    if (!tour.WaitFor([&] { return test::CountEntriesContaining(vantor, QStringLiteral("VNT_MESSAGE")) >= 5; }))
        return fail("no agent messages from the example program");
    PostRequest(CommandRequest(DBG_STOP_EXECUTION, handle));
    if (!tour.WaitFor([&] { return 0 < test::CountEntriesContaining(*tour.dialog.MainLog(), QStringLiteral("[<-T] CDr3Client::DBG_STOP_EXECUTION")); }))
        return fail("the example program did not stop");
    return true;
}
}  // namespace

bool Tour::WaitFor(const std::function<bool()>& ready, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    while (!ready()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

const std::vector<Step>& Steps() {
    static const std::vector<Step> steps = {
        {"connection.png", CRAKOTesterTabs::kConnection, nullptr},
        {"general.png", CRAKOTesterTabs::kGeneral, show_versions},
        {"project.png", CRAKOTesterTabs::kProject, nullptr},
        {"debug.png", CRAKOTesterTabs::kDebug, nullptr},
        {"vantor.png", CRAKOTesterTabs::kVantor, run_example_program},
    };
    return steps;
}

}  // namespace rako::tester::tour
