// Breakpoints and the debug enumerations: creating and changing a
// breakpoint, listing breakpoints, the call stack and the virtual
// registers, and the two address commands.
#include "commands/command.h"
#include "commands/reactions.h"
#include "commands/rows.h"

using rako::commands::CommandRow;
using rako::commands::kCreateBp;
using rako::commands::kEnumerateBp;
using rako::commands::kEnumStack;
using rako::commands::kEnumVtr;
using rako::commands::MatchBy;
using rako::commands::run_export;
using rako::commands::run_record_export;
using rako::commands::Watch;

namespace {

constexpr Watch kBreakpointWatches[] = {{DBG_CHANGE_BP, MatchBy::FirstDataWord, rako::commands::finish}};
constexpr uint32_t kCreatedStatuses[] = {DR_STATUS_BP_CREATED, DR_STATUS_BP_REDEFINED};
constexpr uint32_t kChangedStatuses[] = {DR_STATUS_BP_DISABLED, DR_STATUS_BP_ENABLED, DR_STATUS_BP_DELETED};

constexpr Watch kEnumBpWatches[] = {
    {DBG_BP_ENUM_START, MatchBy::HeaderCode, rako::commands::ignore},
    {DBG_BP_ENUMERATED, MatchBy::HeaderCode, rako::commands::store_item},
    {DBG_BP_ENUM_END, MatchBy::HeaderCode, rako::commands::end_enumeration},
};
constexpr Watch kEnumStackWatches[] = {
    {DBG_ENUM_STACK_START, MatchBy::HeaderCode, rako::commands::ignore},
    {DBG_ENUM_STACK_ENU, MatchBy::HeaderCode, rako::commands::store_item},
    {DBG_ENUM_STACK_END, MatchBy::HeaderCode, rako::commands::end_enumeration},
};
constexpr Watch kEnumVtrWatches[] = {
    {DBG_ENUM_VTR_START, MatchBy::HeaderCode, rako::commands::ignore},
    {DBG_ENUM_VTR_ENU, MatchBy::HeaderCode, rako::commands::store_item},
    {DBG_ENUM_VTR_END, MatchBy::HeaderCode, rako::commands::end_enumeration},
};

constexpr CommandRow breakpoint_row(uint32_t code, std::span<const uint32_t> accepted) {
    return {.code = code,
            .watches = kBreakpointWatches,
            .timeout_ms = rako::commands::kShortWaitMs,
            .sends_complete = true,
            .accepted = accepted,
            .on_accept = rako::commands::copy_record};
}

constexpr CommandRow enumeration_row(uint32_t code, std::span<const Watch> watches,
                                     const rako::commands::EnumStorage& storage) {
    return {.code = code, .watches = watches, .timeout_ms = rako::commands::kShortWaitMs, .storage = &storage};
}

constexpr CommandRow kChangeBp = breakpoint_row(DBG_CHANGE_BP, kChangedStatuses);
constexpr CommandRow kAdrToFileLine{DBG_ADR_TOFILELINE};
constexpr CommandRow kAdrShowCode{DBG_ADR_SHOWCODE};

}  // namespace

const CommandRow rako::commands::kCreateBp = breakpoint_row(DBG_CREATE_BP, kCreatedStatuses);
const CommandRow rako::commands::kEnumerateBp = enumeration_row(DBG_ENUMERATE_BP, kEnumBpWatches, kBreakpointSlots);
const CommandRow rako::commands::kEnumStack = enumeration_row(DBG_ENUM_STACK, kEnumStackWatches, kStackSlots);
const CommandRow rako::commands::kEnumVtr = enumeration_row(DBG_ENUM_VTR, kEnumVtrWatches, kAvtrUnits);

extern "C" {

RAKO_API int32_t RAKO_CALL RAKO_DBG_CREATE_BP(int32_t h, BKPARM* p, uint32_t len, BKRSP* rsp, uint32_t* rsp_len) {
    return run_export(h, kCreateBp, p && rsp && rsp_len,
                      {.data = p, .data_len = len, .answer = rsp, .answer_len = rsp_len});
}
RAKO_API int32_t RAKO_CALL RAKO_DBG_CHANGE_BP(int32_t h, BKCHG* c, uint32_t len, BKRSP* rsp, uint32_t* rsp_len) {
    return run_export(h, kChangeBp, c && rsp && rsp_len,
                      {.data = c, .data_len = len, .answer = rsp, .answer_len = rsp_len});
}

RAKO_API int32_t RAKO_CALL RAKO_DBG_ENUMERATE_BP(int32_t h, BKRSP* slots, int32_t* index, int32_t* count) {
    return run_export(h, kEnumerateBp, slots && index && count, {.answer = slots, .index = index, .count = count});
}
RAKO_API int32_t RAKO_CALL RAKO_DBG_ENUM_STACK(int32_t h, iSTACKENUM* req, STACKENUM* slots, int32_t* count) {
    return run_export(h, kEnumStack, req && slots && count,
                      {.data = req, .data_len = sizeof(iSTACKENUM), .answer = slots, .count = count});
}
RAKO_API int32_t RAKO_CALL RAKO_DBG_ENUM_VTR(int32_t h, iVTRENUM* req, AVTR* units, int32_t* index, int32_t* count) {
    return run_export(h, kEnumVtr, req && units && index && count,
                      {.data = req, .data_len = sizeof(iVTRENUM), .answer = units, .index = index, .count = count});
}

RAKO_API int32_t RAKO_CALL RAKO_DBG_ADR_TOFILELINE(int32_t h, ADRMTFL* req, AFLMAP* answer, uint32_t* len) {
    return run_export(h, kAdrToFileLine, req && answer && len,
                      {.data = req, .data_len = sizeof(ADRMTFL), .answer = answer, .answer_len = len});
}
RAKO_API int32_t RAKO_CALL RAKO_DBG_ADR_SHOWCODE(int32_t h, iSHOWSYNC* s) {
    return run_record_export(h, kAdrShowCode, s, sizeof(iSHOWSYNC));
}

}  // extern "C"
