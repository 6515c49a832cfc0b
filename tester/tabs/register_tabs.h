// The tester's command pages, made known to the shell before the main dialog
// is created.
#pragma once

namespace rako::tester {

// Sets the shell's page factories (registered_tab_pages) to the pages of this
// folder.
void register_tab_pages();

}  // namespace rako::tester
