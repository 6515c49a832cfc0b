// Build, rebuild, clean and flash download, and the build cancel that
// reaches the IDE while another thread's build holds the connection.
#include "client/export_call.h"
#include "client/registry.h"
#include "commands/command.h"
#include "commands/reactions.h"
#include "commands/rows.h"
#include "protocol/names.h"

using rako::commands::CommandRow;
using rako::commands::CompletionCode;
using rako::commands::Flush;
using rako::commands::kBuild;
using rako::commands::kClean;
using rako::commands::kLeavesDebug;
using rako::commands::MatchBy;
using rako::commands::run_export;
using rako::commands::Watch;

namespace {

constexpr Watch kBuildWatches[] = {
    {PRJ_BUILD_OUTPUT, MatchBy::HeaderCode, rako::commands::collect_and_queue_output},
    {PRJ_BUILD_COMPLETE, MatchBy::HeaderCode, rako::commands::complete_build},
};
constexpr Watch kCleanWatches[] = {
    {PRJ_BUILD_OUTPUT, MatchBy::HeaderCode, rako::commands::collect_output},
    {PRJ_BUILD_COMPLETE, MatchBy::HeaderCode, rako::commands::complete_build},
};
constexpr Watch kFlashWatches[] = {
    // A debugger started for the download may fail it; its success is not the download's.
    {DBG_ENTER, MatchBy::FirstDataWord, rako::commands::fail_on_error},
    {PRJ_PBAR_INIT, MatchBy::FirstDataWord, rako::commands::forward_progress},
    {PRJ_PBAR_STOP, MatchBy::FirstDataWord, rako::commands::forward_progress},
    {PRJ_PBAR_SET, MatchBy::FirstDataWord, rako::commands::forward_progress},
    {PRJ_PBAR_TEXT, MatchBy::FirstDataWord, rako::commands::forward_progress},
    {PRJ_FLASH_DOWNLOAD, MatchBy::FirstDataWord, rako::commands::finish},
};

// A build that ran to its end succeeds; the host reads its outcome from the
// error record.
constexpr CompletionCode kBuildCodes[] = {
    {BUILD_COMPLETE_OK, DR_STATUS_SUCCESS, "No Error (OK)"},
    {BUILD_COMPLETE_WARNINGS, DR_STATUS_BUILD_OK_WARNING, "Build completed with warnings"},
    {BUILD_COMPLETE_ERRORS, DR_STATUS_BUILD_FAILED, "Build failed with errors"},
    {BUILD_COMPLETE_CANCELLED, DR_STATUS_BUILD_CANCELLED, "Build cancelled"},
};
constexpr CompletionCode kCleanCodes[] = {
    {BUILD_COMPLETE_CLEANED, DR_STATUS_SUCCESS, "No Error (OK)"},
};

constexpr CommandRow build_row(uint32_t code, uint32_t trace_code, std::span<const Watch> watches,
                               std::span<const CompletionCode> completion_codes) {
    return {.code = code,
            .trace_code = trace_code,
            .quiet_first = kLeavesDebug,
            .watches = watches,
            .timeout_ms = rako::commands::kLongWaitMs,
            .sends_complete = true,
            .flush = Flush::BuildOutput,
            .completion_codes = completion_codes};
}

// Build and rebuild share one trace name.
constexpr CommandRow kRebuild = build_row(PRJ_REBUILD, PRJ_BUILD, kBuildWatches, kBuildCodes);
constexpr CommandRow kFlashDownload{.code = PRJ_FLASH_DOWNLOAD,
                                    .quiet_first = kLeavesDebug,
                                    .watches = kFlashWatches,
                                    .timeout_ms = rako::commands::kLongWaitMs,
                                    .sends_complete = true,
                                    .flush = Flush::Progress};

// Header only; nothing answers it while a build waits.
constexpr DRWIRE_MSG kCancel{DRWIRE_HEADER_SIZE, PRJ_BUILD_CANCEL, 0, 0, 0, 0, 0, {}};

}  // namespace

const CommandRow rako::commands::kBuild = build_row(PRJ_BUILD, PRJ_BUILD, kBuildWatches, kBuildCodes);
const CommandRow rako::commands::kClean = build_row(PRJ_CLEAN, PRJ_CLEAN, kCleanWatches, kCleanCodes);

extern "C" {

RAKO_API int32_t RAKO_CALL RAKO_PRJ_BUILD(int32_t h, unsigned char rebuild) {
    return run_export(h, rebuild ? kRebuild : kBuild);
}
RAKO_API int32_t RAKO_CALL RAKO_PRJ_CLEAN(int32_t h) { return run_export(h, kClean); }
RAKO_API int32_t RAKO_CALL RAKO_PRJ_FLASH_DOWNLOAD(int32_t h) { return run_export(h, kFlashDownload); }

// Takes no connection lock and waits for nothing: the build that it stops
// holds the lock. Whether the write went out is not reported.
RAKO_API int32_t RAKO_CALL RAKO_PRJ_BUILD_CANCEL(int32_t h) {
    return rako::export_call([&]() -> int32_t {
        rako::GuardedConnection g = rako::guard_connection(h, rako::ThreadCheck::Worker);
        if (!g) return g.status;
        const char* trace = rako::names::trace_name(PRJ_BUILD_CANCEL);
        g.client->LogCall(trace, false);
        g.client->SendUnlocked(kCancel);
        g.client->LogCall(trace, true, RAKO_STATUS_SUCCESS);
        return RAKO_STATUS_SUCCESS;
    });
}

}  // extern "C"
