#include "register_tabs.h"

#include "debug_page.h"
#include "project_page.h"
#include "tab_pages.h"

namespace rako::tester {

void RegisterTabPages() {
    TabPageFactories& pages = RegisteredTabPages();
    pages.project = [](QWidget* parent) { return new CProjectDlg(parent); };
    pages.debug = [](QWidget* parent) { return new CDebugDlg(parent); };
}

}  // namespace rako::tester
