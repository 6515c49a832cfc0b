#include "register_tabs.h"

#include "tab_pages.h"

namespace rako::tester {

void RegisterTabPages() {
    [[maybe_unused]] TabPageFactories& pages = RegisteredTabPages();
    // One factory per page, as each page is built.
}

}  // namespace rako::tester
