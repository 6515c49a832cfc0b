// Project commands: loading and closing a project, its groups and files,
// option items, the debug target, the active-file count, progress.
#include "commands/command.h"
#include "commands/reactions.h"
#include "commands/rows.h"

using rako::commands::CommandRow;
using rako::commands::kEnumGroups;
using rako::commands::kLeavesDebug;
using rako::commands::MatchBy;
using rako::commands::run_export;
using rako::commands::run_record_export;
using rako::commands::Watch;

namespace {

constexpr Watch kLoadWatches[] = {{PRJ_LOAD, MatchBy::FirstDataWord, rako::commands::finish}};
constexpr Watch kGroupWatches[] = {
    {PRJ_ENUM_GROUPS_START, MatchBy::HeaderCode, rako::commands::ignore},
    {PRJ_ENUM_GROUPS_ENU, MatchBy::HeaderCode, rako::commands::store_item},
    {PRJ_ENUM_GROUPS_END, MatchBy::HeaderCode, rako::commands::end_enumeration},
};
constexpr Watch kFileWatches[] = {
    {PRJ_ENUM_FILES_START, MatchBy::HeaderCode, rako::commands::ignore},
    {PRJ_ENUM_FILES_ENU, MatchBy::HeaderCode, rako::commands::store_item},
    {PRJ_ENUM_FILES_END, MatchBy::HeaderCode, rako::commands::end_enumeration},
};

constexpr CommandRow kLoad{.code = PRJ_LOAD,
                           .quiet_first = kLeavesDebug,
                           .watches = kLoadWatches,
                           .timeout_ms = rako::commands::kLongWaitMs,
                           .sends_complete = true};
constexpr CommandRow kClose{.code = PRJ_CLOSE, .quiet_first = kLeavesDebug};
constexpr CommandRow kAddGroup{.code = PRJ_ADD_GROUP, .quiet_first = kLeavesDebug};
constexpr CommandRow kDelGroup{.code = PRJ_DEL_GROUP, .quiet_first = kLeavesDebug};
constexpr CommandRow kAddFile{.code = PRJ_ADD_FILE, .quiet_first = kLeavesDebug};
constexpr CommandRow kDelFile{.code = PRJ_DEL_FILE, .quiet_first = kLeavesDebug};
constexpr CommandRow kGetDebugTarget{.code = PRJ_GET_DEBUG_TARGET};
constexpr CommandRow kSetDebugTarget{.code = PRJ_SET_DEBUG_TARGET, .quiet_first = kLeavesDebug};
constexpr CommandRow kGetOptItem{.code = PRJ_GET_OPTITEM, .quiet_first = kLeavesDebug};
constexpr CommandRow kSetOptItem{.code = PRJ_SET_OPTITEM, .quiet_first = kLeavesDebug};
constexpr CommandRow kEnumFiles{.code = PRJ_ENUM_FILES,
                                .quiet_first = kLeavesDebug,
                                .watches = kFileWatches,
                                .timeout_ms = rako::commands::kShortWaitMs,
                                .storage = &rako::commands::kSstrUnits};
constexpr CommandRow kCmdProgress{.code = PRJ_CMD_PROGRESS};
constexpr CommandRow kActiveFiles{.code = PRJ_ACTIVE_FILES, .quiet_first = kLeavesDebug};

int32_t send_bytes(int32_t h, const CommandRow& row, const void* data, uint32_t len) {
    return run_export(h, row, data && len, {.data = data, .data_len = len});
}

}  // namespace

const CommandRow rako::commands::kEnumGroups{.code = PRJ_ENUM_GROUPS,
                                             .quiet_first = kLeavesDebug,
                                             .watches = kGroupWatches,
                                             .timeout_ms = kShortWaitMs,
                                             .storage = &kSstrUnits};

extern "C" {

RAKO_API int32_t RAKO_CALL RAKO_PRJ_LOAD(int32_t h, PRJDATA* d, uint32_t len) { return send_bytes(h, kLoad, d, len); }
RAKO_API int32_t RAKO_CALL RAKO_PRJ_CLOSE(int32_t h) { return run_export(h, kClose); }
RAKO_API int32_t RAKO_CALL RAKO_PRJ_ADD_GROUP(int32_t h, PRJDATA* d, uint32_t len) {
    return send_bytes(h, kAddGroup, d, len);
}
RAKO_API int32_t RAKO_CALL RAKO_PRJ_DEL_GROUP(int32_t h, PRJDATA* d, uint32_t len) {
    return send_bytes(h, kDelGroup, d, len);
}
RAKO_API int32_t RAKO_CALL RAKO_PRJ_ADD_FILE(int32_t h, PRJDATA* d, uint32_t len) {
    return send_bytes(h, kAddFile, d, len);
}
RAKO_API int32_t RAKO_CALL RAKO_PRJ_DEL_FILE(int32_t h, PRJDATA* d, uint32_t len) {
    return send_bytes(h, kDelFile, d, len);
}
RAKO_API int32_t RAKO_CALL RAKO_PRJ_CMD_PROGRESS(int32_t h, void* data, uint32_t len) {
    return send_bytes(h, kCmdProgress, data, len);
}

RAKO_API int32_t RAKO_CALL RAKO_PRJ_GET_OPTITEM(int32_t h, TRNOPT* o, uint32_t len) {
    return run_record_export(h, kGetOptItem, o, len);
}
RAKO_API int32_t RAKO_CALL RAKO_PRJ_SET_OPTITEM(int32_t h, TRNOPT* o, uint32_t len) {
    return run_record_export(h, kSetOptItem, o, len);
}

RAKO_API int32_t RAKO_CALL RAKO_PRJ_GET_DEBUG_TARGET(int32_t h, DBGTGTOPT* t) {
    uint32_t capacity = sizeof(DBGTGTOPT);
    return run_export(h, kGetDebugTarget, t != nullptr, {.answer = t, .answer_len = &capacity});
}
RAKO_API int32_t RAKO_CALL RAKO_PRJ_SET_DEBUG_TARGET(int32_t h, DBGTGTOPT* t) {
    return run_export(h, kSetDebugTarget, t != nullptr, {.data = t, .data_len = sizeof(DBGTGTOPT)});
}

RAKO_API int32_t RAKO_CALL RAKO_PRJ_ACTIVE_FILES(int32_t h, uint32_t* value) {
    return run_record_export(h, kActiveFiles, value, sizeof(uint32_t));
}

RAKO_API int32_t RAKO_CALL RAKO_PRJ_ENUM_GROUPS(int32_t h, SSTR* units, int32_t* index, int32_t* count) {
    return run_export(h, kEnumGroups, units && index && count, {.answer = units, .index = index, .count = count});
}
RAKO_API int32_t RAKO_CALL RAKO_PRJ_ENUM_FILES(int32_t h, SSTR* group, uint32_t len, SSTR* units, int32_t* index,
                                               int32_t* count) {
    return run_export(h, kEnumFiles, group && units && index && count,
                      {.data = group, .data_len = len, .answer = units, .index = index, .count = count});
}

}  // extern "C"
