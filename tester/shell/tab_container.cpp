#include "tab_container.h"

#include <array>

#include "connection_dialog.h"

namespace rako::tester {

namespace {
struct PageInfo {
    const char* caption;
    int template_id;
};
constexpr std::array<PageInfo, CRAKOTesterTabs::kPageCount> kPages = {{
    {"Connection", CConnectionDlg::kTemplateId},
    {"General", kGeneralTemplate},
    {"Project", kProjectTemplate},
    {"Debug", kDebugTemplate},
    {"Vantor", kVantorTemplate},
}};

// Layouts of the pages that are not there yet: an empty dialog each.
constexpr DialogTemplate kEmptyPages[] = {
    {kGeneralTemplate, "", kPageWidth, kPageHeight, {}},
    {kProjectTemplate, "", kPageWidth, kPageHeight, {}},
    {kDebugTemplate, "", kPageWidth, kPageHeight, {}},
    {kVantorTemplate, "", kPageWidth, kPageHeight, {}},
};

template <class Page>
Page* make_page(const TabPageFactory<Page>& factory, QWidget* parent, TesterContext& context, int index) {
    if (factory) return factory(parent, context);
    return new Page(kEmptyPages[index - 1], parent, context);
}
}  // namespace

CRAKOTesterTabs::CRAKOTesterTabs(QWidget* parent, TesterContext& context) : QTabWidget(parent), context_(context) {}

void CRAKOTesterTabs::CreatePages() {
    if (connection_) return;
    const TabPageFactories& factories = registered_tab_pages();
    connection_ = new CConnectionDlg(this, context_);
    general_ = make_page<CTabPage>(factories.general, this, context_, kGeneral);
    project_ = make_page<CProjectPage>(factories.project, this, context_, kProject);
    debug_ = make_page<CDebugPage>(factories.debug, this, context_, kDebug);
    vantor_ = make_page<CVantorPage>(factories.vantor, this, context_, kVantor);
    const std::array<CTabPage*, kPageCount> pages = {connection_, general_, project_, debug_, vantor_};
    for (int i = 0; i < kPageCount; ++i) {
        Q_ASSERT(pages[i]->Layout().id == kPages[i].template_id);
        pages[i]->Create();
        insertTab(i, pages[i], QString::fromLatin1(kPages[i].caption));
    }
    setCurrentIndex(kConnection);
}

}  // namespace rako::tester
