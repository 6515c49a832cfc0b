/*
 * Holds the page factories in a function-local static, built on first use.
 */
#include "tab_pages.h"

namespace rako::tester {

TabPageFactories& RegisteredTabPages() {
    static TabPageFactories factories;
    return factories;
}

}  // namespace rako::tester
