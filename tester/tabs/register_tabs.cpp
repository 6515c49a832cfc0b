#include "register_tabs.h"

#include "debug_page.h"
#include "general_page.h"
#include "project_page.h"
#include "tab_pages.h"
#include "vantor_page.h"

namespace rako::tester {

void register_tab_pages() {
    TabPageFactories& pages = registered_tab_pages();
    pages.general = [](QWidget* parent, TesterContext& context) { return new CGeneralDlg(parent, context); };
    pages.project = [](QWidget* parent, TesterContext& context) { return new CProjectDlg(parent, context); };
    pages.debug = [](QWidget* parent, TesterContext& context) { return new CDebugDlg(parent, context); };
    pages.vantor = [](QWidget* parent, TesterContext& context) { return new CVNTDlg(parent, context); };
}

}  // namespace rako::tester
