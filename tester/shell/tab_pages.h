// The pages of the main dialog's tabs. The shell declares what the main
// dialog needs of each page; the pages themselves come from tester/tabs/,
// which registers a factory per page (register_tab_pages) before the main
// dialog is created. A page without a factory is an empty dialog. The
// program calls rako::tester::register_tab_pages(), declared by tester/tabs/ in
// register_tabs.h, when the rako_tester_tabs library exists.
//
// A page is a CDialog with its own layout table (Role::ChildPage) and the
// context it shares with the main dialog (tester_context.h): it posts
// request records through it, reads the current connection handle from it,
// and waits there for a result of its own:
//
//   class CDebugDlg : public CDebugPage {
//       // the layout table, Exchange(), handlers...
//       void OnRead() {
//           ControlsToMembers();
//           const RequestRecord read = command_request(DBG_MEM_READ, Context().CurrentHandle(), &amem, size);
//           if (Context().PostAndWait(read).state == kCompletionDone) ...;  // what was read shows in the log
//       }
//   };
//   registered_tab_pages().debug = [](QWidget* parent, TesterContext& context) { return new CDebugDlg(parent, context);
//   };
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "dialog_layer/dialog.h"
#include "notifications.h"
#include "tester_context.h"

namespace rako::tester {

class CTabPage : public CDialog {
    Q_OBJECT
  public:
    CTabPage(const DialogTemplate& layout, QWidget* parent, TesterContext& context)
        : CDialog(layout, Role::ChildPage, parent), context_(context) {}
    TesterContext& Context() const { return context_; }
    // The current connection, and a post without waiting (false: dropped).
    int32_t CurrentHandle() const { return context_.CurrentHandle(); }
    bool PostRequest(const RequestRecord& record) const { return context_.PostRequest(record); }

  private:
    TesterContext& context_;
};

// The Project page receives the build output (NOTIFY_BUILD_OUTPUT) and the
// build lines reported while a build runs (NOTIFY_BUILD_LINE).
class CProjectPage : public CTabPage {
    Q_OBJECT
  public:
    using CTabPage::CTabPage;
    virtual void ShowBuildOutput(const QString&) {}
    virtual void ShowBuildLine(const QString&) {}
};

// The Debug page receives the breakpoint list (NOTIFY_BREAKPOINT_LIST).
class CDebugPage : public CTabPage {
    Q_OBJECT
  public:
    using CTabPage::CTabPage;
    virtual void ShowBreakpointList(const BreakpointListBlock&) {}
};

// The Vantor page receives the target agent's traffic (NOTIFY_VNT_LINE).
class CVantorPage : public CTabPage {
    Q_OBJECT
  public:
    using CTabPage::CTabPage;
    virtual void AddVantorLine(int32_t, const QString&) {}
};

// Factories of the pages after the Connection page; each makes its page as
// a child of parent (which then owns it) sharing the context.
template <class Page>
using TabPageFactory = std::function<Page*(QWidget* parent, TesterContext& context)>;
struct TabPageFactories {
    TabPageFactory<CTabPage> general;
    TabPageFactory<CProjectPage> project;
    TabPageFactory<CDebugPage> debug;
    TabPageFactory<CVantorPage> vantor;
};
// The program's factories; set them before the main dialog is created.
TabPageFactories& registered_tab_pages();

// Page sizes and template numbers, shared by the empty pages and the real ones.
inline constexpr int kPageWidth = 665;
inline constexpr int kPageHeight = 210;
enum PageTemplate : int { kGeneralTemplate = 135, kProjectTemplate = 133, kDebugTemplate = 134, kVantorTemplate = 132 };

}  // namespace rako::tester
