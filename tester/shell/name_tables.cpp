#include "name_tables.h"

#include <algorithm>
#include <iterator>

#include "RAKO.h"

namespace rako::tester {

namespace {
struct Name {
    uint32_t value;
    const char* name;
};

#define RAKO_TESTER_MESSAGE_NAME_(name, value, notification) {value, #name},
constexpr Name kMessageNames[] = {RAKO_MESSAGE_MAP(RAKO_TESTER_MESSAGE_NAME_)};
#undef RAKO_TESTER_MESSAGE_NAME_

#define RAKO_TESTER_REMOTE_NAME_(name, value) {value, value == 0 ? "OK" : "DR_STATUS_" #name},
constexpr Name kRemoteStatusNames[] = {RAKO_REMOTE_STATUS_MAP(RAKO_TESTER_REMOTE_NAME_)};
#undef RAKO_TESTER_REMOTE_NAME_

#define RAKO_TESTER_LIBRARY_NAME_(name, value, text) {value, "RAKO_STATUS_" #name},
constexpr Name kLibraryStatusNames[] = {RAKO_STATUS_MAP(RAKO_TESTER_LIBRARY_NAME_)};
#undef RAKO_TESTER_LIBRARY_NAME_

template <size_t N>
const char* name_in(const Name (&table)[N], uint32_t value, const char* unknown) {
    const auto found = std::find_if(std::begin(table), std::end(table), [value](const Name& n) { return n.value == value; });
    return found == std::end(table) ? unknown : found->name;
}
}  // namespace

const char* MessageName(uint32_t code) { return name_in(kMessageNames, code, "UNKNOWN_COMMAND ???"); }
const char* RemoteStatusName(uint32_t status) { return name_in(kRemoteStatusNames, status, "DR_STATUS_???"); }
const char* LibraryStatusName(int32_t status) { return name_in(kLibraryStatusNames, uint32_t(status), "RAKO_STATUS_???"); }

}  // namespace rako::tester
