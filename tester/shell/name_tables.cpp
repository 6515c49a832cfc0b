/*
 * Finds the name of a library status by a linear search through a table generated from the
 * library's own status list.
 */
#include "name_tables.h"

#include <algorithm>
#include <iterator>

#include "RAKO.h"

namespace rako::tester {

namespace {
struct Name {
    int32_t value;
    const char* name;
};

// Turns each entry of the list into a table row: name X with value 5 becomes {5, "RAKO_STATUS_X"},
// and the text is dropped.
#define RAKO_TESTER_LIBRARY_NAME_(name, value, text) {value, "RAKO_STATUS_" #name},
constexpr Name kLibraryStatusNames[] = {RAKO_STATUS_MAP(RAKO_TESTER_LIBRARY_NAME_)};
#undef RAKO_TESTER_LIBRARY_NAME_
}  // namespace

const char* library_status_name(int32_t status) {
    const auto found = std::find_if(std::begin(kLibraryStatusNames), std::end(kLibraryStatusNames),
                                    [status](const Name& n) { return n.value == status; });
    return found == std::end(kLibraryStatusNames) ? "RAKO_STATUS_???" : found->name;
}

}  // namespace rako::tester
