#include "names.h"

#include <cstdio>
#include <iterator>

#include "RAKO.h"

namespace rako::cli {

namespace {

struct Named {
    uint32_t value;
    const char* name;
};

// Each name is spelled once, by the header's own enumerator.
#define RAKO_NAMED(x) {uint32_t(x), #x}

constexpr Named kMessageCodes[] = {
    RAKO_NAMED(NULL_CMD), RAKO_NAMED(GEN_GET_VERSION), RAKO_NAMED(GEN_UI_UNLOCK), RAKO_NAMED(GEN_UI_LOCK),
    RAKO_NAMED(GEN_HIDE), RAKO_NAMED(GEN_SHOW), RAKO_NAMED(GEN_RESTORE), RAKO_NAMED(GEN_MINIMIZE),
    RAKO_NAMED(GEN_MAXIMIZE), RAKO_NAMED(GEN_EXIT), RAKO_NAMED(GEN_GET_EXTVERSION), RAKO_NAMED(GEN_CPLX_COMPLETE),
    RAKO_NAMED(PRJ_LOAD), RAKO_NAMED(PRJ_CLOSE), RAKO_NAMED(PRJ_ADD_GROUP), RAKO_NAMED(PRJ_DEL_GROUP),
    RAKO_NAMED(PRJ_ADD_FILE), RAKO_NAMED(PRJ_DEL_FILE), RAKO_NAMED(PRJ_BUILD), RAKO_NAMED(PRJ_REBUILD),
    RAKO_NAMED(PRJ_CLEAN), RAKO_NAMED(PRJ_BUILD_CANCEL), RAKO_NAMED(PRJ_FLASH_DOWNLOAD),
    RAKO_NAMED(PRJ_GET_DEBUG_TARGET), RAKO_NAMED(PRJ_SET_DEBUG_TARGET), RAKO_NAMED(PRJ_GET_OPTITEM),
    RAKO_NAMED(PRJ_SET_OPTITEM), RAKO_NAMED(PRJ_ENUM_GROUPS), RAKO_NAMED(PRJ_ENUM_FILES),
    RAKO_NAMED(PRJ_CMD_PROGRESS), RAKO_NAMED(PRJ_ACTIVE_FILES), RAKO_NAMED(PRJ_FLASH_ERASE),
    RAKO_NAMED(DBG_ENTER), RAKO_NAMED(DBG_EXIT), RAKO_NAMED(DBG_START_EXECUTION), RAKO_NAMED(DBG_STOP_EXECUTION),
    RAKO_NAMED(DBG_STATUS), RAKO_NAMED(DBG_RESET), RAKO_NAMED(DBG_STEP_HLL), RAKO_NAMED(DBG_STEP_INTO),
    RAKO_NAMED(DBG_STEP_INSTRUCTION), RAKO_NAMED(DBG_STEP_OUT), RAKO_NAMED(DBG_CALC_EXPRESSION),
    RAKO_NAMED(DBG_MEM_READ), RAKO_NAMED(DBG_MEM_WRITE), RAKO_NAMED(DBG_TIME_INFO), RAKO_NAMED(DBG_SET_CALLBACK),
    RAKO_NAMED(DBG_VTR_GET), RAKO_NAMED(DBG_VTR_SET), RAKO_NAMED(DBG_SERIAL_GET), RAKO_NAMED(DBG_SERIAL_PUT),
    RAKO_NAMED(DBG_VERIFY_CODE), RAKO_NAMED(DBG_CREATE_BP), RAKO_NAMED(DBG_ENUMERATE_BP),
    RAKO_NAMED(DBG_CHANGE_BP), RAKO_NAMED(DBG_ENUM_SYMTP), RAKO_NAMED(DBG_ADR_TOFILELINE),
    RAKO_NAMED(DBG_ENUM_STACK), RAKO_NAMED(DBG_ENUM_VTR), RAKO_NAMED(DBG_ADR_SHOWCODE), RAKO_NAMED(DBG_WAKE),
    RAKO_NAMED(DBG_SLEEP), RAKO_NAMED(DR_MSGBOX_MSG), RAKO_NAMED(CMD_RESPONSE), RAKO_NAMED(ASYNC_MSG),
    RAKO_NAMED(PRJ_BUILD_COMPLETE), RAKO_NAMED(PRJ_BUILD_OUTPUT), RAKO_NAMED(DBG_CALLBACK),
    RAKO_NAMED(DBG_BP_ENUM_START), RAKO_NAMED(DBG_BP_ENUMERATED), RAKO_NAMED(DBG_BP_ENUM_END),
    RAKO_NAMED(PRJ_ENUM_GROUPS_START), RAKO_NAMED(PRJ_ENUM_GROUPS_ENU), RAKO_NAMED(PRJ_ENUM_GROUPS_END),
    RAKO_NAMED(PRJ_ENUM_FILES_START), RAKO_NAMED(PRJ_ENUM_FILES_ENU), RAKO_NAMED(PRJ_ENUM_FILES_END),
    RAKO_NAMED(PRJ_PBAR_INIT), RAKO_NAMED(PRJ_PBAR_STOP), RAKO_NAMED(PRJ_PBAR_SET), RAKO_NAMED(PRJ_PBAR_TEXT),
    RAKO_NAMED(DBG_ENUM_SYMTP_START), RAKO_NAMED(DBG_ENUM_SYMTP_ENU), RAKO_NAMED(DBG_ENUM_SYMTP_END),
    RAKO_NAMED(DBG_ENUM_STACK_START), RAKO_NAMED(DBG_ENUM_STACK_ENU), RAKO_NAMED(DBG_ENUM_STACK_END),
    RAKO_NAMED(DBG_ENUM_VTR_START), RAKO_NAMED(DBG_ENUM_VTR_ENU), RAKO_NAMED(DBG_ENUM_VTR_END),
    RAKO_NAMED(VNT_MESSAGE), RAKO_NAMED(VNT_INCOMPATIBLE),
};

constexpr Named kRemoteStatuses[] = {
    RAKO_NAMED(DR_STATUS_SUCCESS), RAKO_NAMED(DR_STATUS_FAILED), RAKO_NAMED(DR_STATUS_NO_PROJECT),
    RAKO_NAMED(DR_STATUS_WRITE_PROTECTED), RAKO_NAMED(DR_STATUS_NO_TARGET), RAKO_NAMED(DR_STATUS_NO_TOOLSET),
    RAKO_NAMED(DR_STATUS_NOT_DEBUGGING), RAKO_NAMED(DR_STATUS_ALREADY_PRESENT), RAKO_NAMED(DR_STATUS_INVALID_NAME),
    RAKO_NAMED(DR_STATUS_NOT_FOUND), RAKO_NAMED(DR_STATUS_DEBUGGING), RAKO_NAMED(DR_STATUS_TARGET_EXECUTING),
    RAKO_NAMED(DR_STATUS_TARGET_STOPPED), RAKO_NAMED(DR_STATUS_PARSE_ERROR), RAKO_NAMED(DR_STATUS_OUT_OF_RANGE),
    RAKO_NAMED(DR_STATUS_BP_CANCELLED), RAKO_NAMED(DR_STATUS_BP_BADADDRESS), RAKO_NAMED(DR_STATUS_BP_NOTSUPPORTED),
    RAKO_NAMED(DR_STATUS_BP_FAILED), RAKO_NAMED(DR_STATUS_BP_REDEFINED), RAKO_NAMED(DR_STATUS_BP_DISABLED),
    RAKO_NAMED(DR_STATUS_BP_ENABLED), RAKO_NAMED(DR_STATUS_BP_CREATED), RAKO_NAMED(DR_STATUS_BP_DELETED),
    RAKO_NAMED(DR_STATUS_BP_NOTFOUND), RAKO_NAMED(DR_STATUS_BUILD_OK_WARNING), RAKO_NAMED(DR_STATUS_BUILD_FAILED),
    RAKO_NAMED(DR_STATUS_BUILD_CANCELLED), RAKO_NAMED(DR_STATUS_NOT_SUPPORTED), RAKO_NAMED(DR_STATUS_TIMEOUT),
    RAKO_NAMED(DR_STATUS_UNEXPECTED_MSG), RAKO_NAMED(DR_STATUS_VERIFY_FAILED), RAKO_NAMED(DR_STATUS_NO_ADRMAP),
    RAKO_NAMED(DR_STATUS_INFO), RAKO_NAMED(DR_STATUS_NO_MEM_ACCESS), RAKO_NAMED(DR_STATUS_FLASH_DOWNLOAD),
    RAKO_NAMED(DR_STATUS_BUILDING), RAKO_NAMED(DR_STATUS_HARDWARE), RAKO_NAMED(DR_STATUS_SIMULATOR),
    RAKO_NAMED(DR_STATUS_BUFFER_TOO_SMALL),
};

// Bit i of a stop reason is named by entry i.
constexpr const char* kStopReasonBits[] = {"EXEC",      "READ",      "HIT_WRITE", "HIT_COND", "HIT_ESC", "HIT_VIOLA",
                                           "TIME_OVER", "UNDEFINS", "PABT",      "DABT",     "NONALIGN"};

constexpr const char* kValueTypes[] = {"void",   "bit",    "char",   "uchar", "int",   "uint",   "short",
                                       "ushort", "long",   "ulong",  "float", "double", "ptr",    "union",
                                       "struct", "func",   "string", "enum",  "field", "int64",  "uint64"};

const char* find(const Named* begin, const Named* end, uint32_t value) {
    for (const Named* n = begin; n != end; ++n)
        if (n->value == value) return n->name;
    return nullptr;
}

std::string hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", unsigned(v));
    return buf;
}

}  // namespace

std::string library_status_name(int32_t status) {
    switch (status) {
#define RAKO_STATUS_CASE(name, value, text) \
    case value:                             \
        return "RAKO_STATUS_" #name;
        RAKO_STATUS_MAP(RAKO_STATUS_CASE)
#undef RAKO_STATUS_CASE
    }
    return "RAKO_STATUS_? (" + std::to_string(status) + ")";
}

std::string message_code_name(uint32_t code) {
    const char* n = find(std::begin(kMessageCodes), std::end(kMessageCodes), code);
    return n ? n : hex(code);
}

std::string remote_status_name(uint32_t status) {
    const char* n = find(std::begin(kRemoteStatuses), std::end(kRemoteStatuses), status);
    return n ? n : "DR_STATUS_? (" + std::to_string(status) + ")";
}

std::string stop_reason_name(uint32_t reason) {
    if (reason == 0) return "UNDEFINED";
    for (size_t bit = 0; bit < std::size(kStopReasonBits); ++bit)
        if (reason & (1u << bit)) return kStopReasonBits[bit];
    return hex(reason);
}

std::string value_type_name(uint32_t type) {
    return type < std::size(kValueTypes) ? kValueTypes[type] : "type " + std::to_string(type);
}

}  // namespace rako::cli
