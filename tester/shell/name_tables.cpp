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

// The header lists the remote status codes as a plain enumeration; the
// names are spelled from its constants, so a code renamed there fails here.
#define RAKO_TESTER_REMOTE_NAME_(name) {DR_STATUS_##name, "DR_STATUS_" #name}
constexpr Name kRemoteStatusNames[] = {
    {DR_STATUS_SUCCESS, "OK"},
    RAKO_TESTER_REMOTE_NAME_(FAILED),
    RAKO_TESTER_REMOTE_NAME_(NO_PROJECT),
    RAKO_TESTER_REMOTE_NAME_(WRITE_PROTECTED),
    RAKO_TESTER_REMOTE_NAME_(NO_TARGET),
    RAKO_TESTER_REMOTE_NAME_(NO_TOOLSET),
    RAKO_TESTER_REMOTE_NAME_(NOT_DEBUGGING),
    RAKO_TESTER_REMOTE_NAME_(ALREADY_PRESENT),
    RAKO_TESTER_REMOTE_NAME_(INVALID_NAME),
    RAKO_TESTER_REMOTE_NAME_(NOT_FOUND),
    RAKO_TESTER_REMOTE_NAME_(DEBUGGING),
    RAKO_TESTER_REMOTE_NAME_(TARGET_EXECUTING),
    RAKO_TESTER_REMOTE_NAME_(TARGET_STOPPED),
    RAKO_TESTER_REMOTE_NAME_(PARSE_ERROR),
    RAKO_TESTER_REMOTE_NAME_(OUT_OF_RANGE),
    RAKO_TESTER_REMOTE_NAME_(BP_CANCELLED),
    RAKO_TESTER_REMOTE_NAME_(BP_BADADDRESS),
    RAKO_TESTER_REMOTE_NAME_(BP_NOTSUPPORTED),
    RAKO_TESTER_REMOTE_NAME_(BP_FAILED),
    RAKO_TESTER_REMOTE_NAME_(BP_REDEFINED),
    RAKO_TESTER_REMOTE_NAME_(BP_DISABLED),
    RAKO_TESTER_REMOTE_NAME_(BP_ENABLED),
    RAKO_TESTER_REMOTE_NAME_(BP_CREATED),
    RAKO_TESTER_REMOTE_NAME_(BP_DELETED),
    RAKO_TESTER_REMOTE_NAME_(BP_NOTFOUND),
    RAKO_TESTER_REMOTE_NAME_(BUILD_OK_WARNING),
    RAKO_TESTER_REMOTE_NAME_(BUILD_FAILED),
    RAKO_TESTER_REMOTE_NAME_(BUILD_CANCELLED),
    RAKO_TESTER_REMOTE_NAME_(NOT_SUPPORTED),
    RAKO_TESTER_REMOTE_NAME_(TIMEOUT),
    RAKO_TESTER_REMOTE_NAME_(UNEXPECTED_MSG),
    RAKO_TESTER_REMOTE_NAME_(VERIFY_FAILED),
    RAKO_TESTER_REMOTE_NAME_(NO_ADRMAP),
    RAKO_TESTER_REMOTE_NAME_(INFO),
    RAKO_TESTER_REMOTE_NAME_(NO_MEM_ACCESS),
    RAKO_TESTER_REMOTE_NAME_(FLASH_DOWNLOAD),
    RAKO_TESTER_REMOTE_NAME_(BUILDING),
    RAKO_TESTER_REMOTE_NAME_(HARDWARE),
    RAKO_TESTER_REMOTE_NAME_(SIMULATOR),
    RAKO_TESTER_REMOTE_NAME_(BUFFER_TOO_SMALL),
};
#undef RAKO_TESTER_REMOTE_NAME_

template <size_t N>
const char* name_in(const Name (&table)[N], uint32_t value, const char* unknown) {
    const auto found = std::find_if(std::begin(table), std::end(table), [value](const Name& n) { return n.value == value; });
    return found == std::end(table) ? unknown : found->name;
}
}  // namespace

const char* MessageName(uint32_t code) { return name_in(kMessageNames, code, "UNKNOWN_COMMAND ???"); }
const char* RemoteStatusName(uint32_t status) { return name_in(kRemoteStatusNames, status, "DR_STATUS_???"); }

}  // namespace rako::tester
