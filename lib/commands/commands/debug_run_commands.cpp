// Debug run control: entering and leaving debug mode, starting, stopping,
// stepping, resetting and waking the target.
#include "commands/command.h"
#include "commands/reactions.h"
#include "commands/rows.h"

using rako::commands::CommandRow;
using rako::commands::Flush;
using rako::commands::kEnter;
using rako::commands::MatchBy;
using rako::commands::run_export;
using rako::commands::Watch;

namespace rako::commands {

namespace {

constexpr Watch kStopWatches[] = {{DBG_STOP_EXECUTION, MatchBy::FirstDataWord, finish}};
constexpr Watch kExitWatches[] = {{DBG_EXIT, MatchBy::FirstDataWord, finish}};

constexpr CommandRow kStopExecution{
    .code = DBG_STOP_EXECUTION, .watches = kStopWatches, .timeout_ms = kShortWaitMs, .sends_complete = true};

}  // namespace

const CommandRow kDbgExit{.code = DBG_EXIT,
                          .quiet_first = &kStopExecution,
                          .watches = kExitWatches,
                          .timeout_ms = kLongWaitMs,
                          .sends_complete = true,
                          .on_accept = after_grace};

}  // namespace rako::commands

namespace {

constexpr Watch kEnterWatches[] = {
    {DBG_VERIFY_CODE, MatchBy::FirstDataWord, rako::commands::note_failed_verification},
    {PRJ_PBAR_INIT, MatchBy::FirstDataWord, rako::commands::forward_progress},
    {PRJ_PBAR_STOP, MatchBy::FirstDataWord, rako::commands::forward_progress},
    {PRJ_PBAR_SET, MatchBy::FirstDataWord, rako::commands::forward_progress},
    {PRJ_PBAR_TEXT, MatchBy::FirstDataWord, rako::commands::forward_progress},
    {PRJ_FLASH_DOWNLOAD, MatchBy::FirstDataWord, rako::commands::fail_on_error},
    {DBG_RESET, MatchBy::FirstDataWord, rako::commands::ignore},
    {DBG_STOP_EXECUTION, MatchBy::FirstDataWord, rako::commands::ignore},
    {DBG_ENTER, MatchBy::FirstDataWord, rako::commands::finish},
};
constexpr Watch kStartWatches[] = {{DBG_START_EXECUTION, MatchBy::FirstDataWord, rako::commands::finish}};

constexpr CommandRow kStartExecution{.code = DBG_START_EXECUTION,
                                     .watches = kStartWatches,
                                     .timeout_ms = rako::commands::kShortWaitMs,
                                     .sends_complete = true};
constexpr CommandRow kStatus{DBG_STATUS};
constexpr CommandRow kReset{DBG_RESET};
constexpr CommandRow kStepHll{DBG_STEP_HLL};
constexpr CommandRow kStepInto{DBG_STEP_INTO};
constexpr CommandRow kStepInstruction{DBG_STEP_INSTRUCTION};
constexpr CommandRow kStepOut{DBG_STEP_OUT};
constexpr CommandRow kWake{DBG_WAKE};
constexpr CommandRow kSleep{DBG_SLEEP};

}  // namespace

const CommandRow rako::commands::kEnter{.code = DBG_ENTER,
                                        .watches = kEnterWatches,
                                        .timeout_ms = kLongWaitMs,
                                        .sends_complete = true,
                                        .flush = Flush::Progress};

extern "C" {

RAKO_API int32_t RAKO_CALL RAKO_DBG_ENTER(int32_t h) { return run_export(h, kEnter); }
RAKO_API int32_t RAKO_CALL RAKO_DBG_EXIT(int32_t h) { return run_export(h, rako::commands::kDbgExit); }
RAKO_API int32_t RAKO_CALL RAKO_DBG_START_EXECUTION(int32_t h) { return run_export(h, kStartExecution); }
RAKO_API int32_t RAKO_CALL RAKO_DBG_STOP_EXECUTION(int32_t h) { return run_export(h, rako::commands::kStopExecution); }
RAKO_API int32_t RAKO_CALL RAKO_DBG_RESET(int32_t h) { return run_export(h, kReset); }
RAKO_API int32_t RAKO_CALL RAKO_DBG_STEP_HLL(int32_t h) { return run_export(h, kStepHll); }
RAKO_API int32_t RAKO_CALL RAKO_DBG_STEP_INTO(int32_t h) { return run_export(h, kStepInto); }
RAKO_API int32_t RAKO_CALL RAKO_DBG_STEP_INSTRUCTION(int32_t h) { return run_export(h, kStepInstruction); }
RAKO_API int32_t RAKO_CALL RAKO_DBG_STEP_OUT(int32_t h) { return run_export(h, kStepOut); }
RAKO_API int32_t RAKO_CALL RAKO_DBG_SLEEP(int32_t h) { return run_export(h, kSleep); }

RAKO_API int32_t RAKO_CALL RAKO_DBG_STATUS(int32_t h, int32_t* status) {
    uint32_t capacity = sizeof(int32_t);
    return run_export(h, kStatus, status != nullptr, {.answer = status, .answer_len = &capacity});
}

RAKO_API int32_t RAKO_CALL RAKO_DBG_WAKE(int32_t h, iWAKE* w) {
    return run_export(h, kWake, w != nullptr, {.data = w, .data_len = sizeof(iWAKE)});
}

}  // extern "C"
