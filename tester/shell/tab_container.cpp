/*
 * Builds the tester's five tabs in the fixed order of the Page enum. CreatePages makes the
 * Connection page itself and gets the other four from their registered factories, or as empty
 * dialogs where no factory is set, then creates and inserts them. The enum, kPages and the local
 * pages array share one index, so a change of tab order has to be made in all three.
 */
#include "tab_container.h"

#include <array>

#include "connection_dialog.h"

namespace rako::tester {

namespace {
struct PageInfo {
    const char* caption;
    int templateId;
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

template <class Page, class Factory>
Page* make_page(const Factory& factory, QWidget* parent, int index) {
    // index counts the Connection page, which has no empty layout, hence the minus one below:
    // kDebug is 3 and takes kEmptyPages[2].
    if (factory) return factory(parent);
    return new Page(kEmptyPages[index - 1], parent);
}
}  // namespace

CRAKOTesterTabs::CRAKOTesterTabs(QWidget* parent) : QTabWidget(parent) {}

void CRAKOTesterTabs::CreatePages() {
    if (connection_) return;
    const TabPageFactories& factories = RegisteredTabPages();
    connection_ = new CConnectionDlg(this);
    general_ = make_page<CTabPage>(factories.general, this, kGeneral);
    project_ = make_page<CProjectPage>(factories.project, this, kProject);
    debug_ = make_page<CDebugPage>(factories.debug, this, kDebug);
    vantor_ = make_page<CVantorPage>(factories.vantor, this, kVantor);
    const std::array<CTabPage*, kPageCount> pages = {connection_, general_, project_, debug_, vantor_};
    for (int i = 0; i < kPageCount; ++i) {
        // In builds with assertions, this stops a registered page whose layout carries another
        // page's template number.
        Q_ASSERT(pages[i]->Layout().id == kPages[i].templateId);
        pages[i]->Create();
        insertTab(i, pages[i], QString::fromLatin1(kPages[i].caption));
    }
    setCurrentIndex(kConnection);
}

}  // namespace rako::tester
