/*
 * Fills the shell's page factory table with one lambda for each page, so no page is built here:
 * each is created, with its parent, when its factory is called.
 */
#include "register_tabs.h"

#include "debug_page.h"
#include "general_page.h"
#include "project_page.h"
#include "tab_pages.h"
#include "vantor_page.h"

namespace rako::tester {

void RegisterTabPages() {
    TabPageFactories& pages = RegisteredTabPages();
    pages.general = [](QWidget* parent) { return new CGeneralDlg(parent); };
    pages.project = [](QWidget* parent) { return new CProjectDlg(parent); };
    pages.debug = [](QWidget* parent) { return new CDebugDlg(parent); };
    pages.vantor = [](QWidget* parent) { return new CVNTDlg(parent); };
}

}  // namespace rako::tester
