// The screenshot tour: the tester, started against the simulated IDE, shows
// each page in turn and one PNG of its window is written per step. A step
// selects its page, may first bring the page (and the log) into the state
// worth showing, and names its file; add a step to the table in
// tour_steps.cpp to add a picture.
#pragma once

#include <QDir>
#include <QString>
#include <functional>
#include <vector>

namespace rako::tester {
class CRAKOTesterDlg;
}

namespace rako::tester::tour {

// What a step works with.
struct Tour {
    CRAKOTesterDlg& dialog;
    QString example_project;  // a copy of examples/project/blinky.dr2
    // Handles events until ready() holds; false after the time-out.
    bool WaitFor(const std::function<bool()>& ready, int timeout_ms = 20000) const;
};

struct Step {
    const char* file;
    int page;  // CRAKOTesterTabs::Page
    // Brings the page into shape; null for a page shown as it is. False
    // (after telling why on standard error) ends the tour.
    bool (*prepare)(Tour&);
};

// The steps, in the order they run.
const std::vector<Step>& steps();

}  // namespace rako::tester::tour
