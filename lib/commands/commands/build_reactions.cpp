// Build output and build completion as a build, rebuild or clean sees them.
#include <string_view>

#include "commands/reactions.h"
#include "protocol/wire.h"

namespace rako::commands {

namespace {

// Lines the host follows a build by; compared over the keyword's own
// length, case-sensitive.
constexpr std::string_view kProgressKeywords[] = {
    "compiling", "assembling", "linking", "Target not created", "Program Size:",
};

// PRJDATA: nLen at data offset 0, nCode at 4, the text from 8.
constexpr uint32_t kCodeOffset = 4;
constexpr uint32_t kTextOffset = 8;

std::string_view output_text(const DRWIRE_MSG& m) {
    wire::DataView v(m);
    // nLen is the peer's word: the text ends where the message does.
    uint32_t n = v.U32(0);
    wire::DataView text = v.From(kTextOffset);
    if (n > text.Size()) n = text.Size();
    return {reinterpret_cast<const char*>(text.Data()), n};
}

bool starts_with_keyword(std::string_view text) {
    for (std::string_view k : kProgressKeywords)
        if (text.starts_with(k)) return true;
    return false;
}

std::optional<int32_t> collect(Run& run, bool queue_progress_lines) REQUIRES(run.client.lock()) {
    DRWIRE_MSG& m = run.client.Transaction();
    run.client.Notify(RAKO_CB_BUILD_OUTPUT, &m);
    std::string_view text = output_text(m);
    run.client.AppendBuildOutput(text.data(), uint32_t(text.size()));  // a piece that cannot be stored is dropped
    if (queue_progress_lines && starts_with_keyword(text)) run.client.QueueBuildLine(m);
    return std::nullopt;
}

}  // namespace

std::optional<int32_t> collect_output(Run& run, const DRWIRE_MSG&) { return collect(run, false); }

std::optional<int32_t> collect_and_queue_output(Run& run, const DRWIRE_MSG&) { return collect(run, true); }

std::optional<int32_t> complete_build(Run& run, const DRWIRE_MSG& m) {
    uint32_t code = wire::DataView(m).U32(kCodeOffset);
    for (const CompletionCode& c : run.row.completion_codes) {
        if (c.code == code) {
            run.Note(PRJ_BUILD_COMPLETE, c.status, c.line);
            return RAKO_STATUS_SUCCESS;
        }
    }
    run.Note(PRJ_BUILD_COMPLETE, DR_STATUS_BUILD_FAILED, "Unknown build completion code");
    return RAKO_STATUS_FAILED;
}

}  // namespace rako::commands
