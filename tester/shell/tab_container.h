// The main dialog's tab container: five pages in tab order, each created
// from its template and shown over the tab's display area.
#pragma once

#include <QTabWidget>

#include "tab_pages.h"

namespace rako::tester {

class CConnectionDlg;

class CRAKOTesterTabs : public QTabWidget {
    Q_OBJECT
  public:
    static constexpr int kPageCount = 5;
    enum Page { kConnection = 0, kGeneral, kProject, kDebug, kVantor };

    CRAKOTesterTabs(QWidget* parent, TesterContext& context);

    // Creates the five pages (registered ones, else empty dialogs) and adds
    // their tabs; the first is selected.
    void CreatePages();

    CConnectionDlg* ConnectionPage() const { return connection_; }
    CProjectPage* ProjectPage() const { return project_; }
    CDebugPage* DebugPage() const { return debug_; }
    CVantorPage* VantorPage() const { return vantor_; }

  private:
    TesterContext& context_;
    CConnectionDlg* connection_ = nullptr;
    CTabPage* general_ = nullptr;
    CProjectPage* project_ = nullptr;
    CDebugPage* debug_ = nullptr;
    CVantorPage* vantor_ = nullptr;
};

}  // namespace rako::tester
