#include "tab_pages.h"

namespace rako::tester {

TabPageFactories& registered_tab_pages() {
    static TabPageFactories factories;
    return factories;
}

}  // namespace rako::tester
