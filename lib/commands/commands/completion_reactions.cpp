// Handlers for the reports that complete, fail or accompany a command.
#include <algorithm>
#include <cstring>

#include "commands/reactions.h"
#include "platform/platform.h"
#include "protocol/wire.h"

namespace rako::commands {

namespace {

constexpr Timeout kExitSettleMs{1000};

}  // namespace

std::optional<int32_t> finish(Run& run, const DRWIRE_MSG& m) {
    const auto& accepted = run.row.accepted;
    if (std::find(accepted.begin(), accepted.end(), wire::status_word(m)) != accepted.end())
        return run.row.on_accept ? run.row.on_accept(run, m) : std::optional<int32_t>(RAKO_STATUS_SUCCESS);
    if (!run.detail_recorded) run.NoteDetail(m);
    return RAKO_STATUS_COMMAND_ERROR;
}

std::optional<int32_t> fail_on_error(Run& run, const DRWIRE_MSG& m) {
    if (wire::status_word(m) == DR_STATUS_SUCCESS) return std::nullopt;
    run.NoteDetail(m);
    return RAKO_STATUS_COMMAND_ERROR;
}

std::optional<int32_t> note_failed_verification(Run& run, const DRWIRE_MSG& m) {
    if (wire::status_word(m) != DR_STATUS_SUCCESS) {
        run.NoteDetail(m);
        run.detail_recorded = true;
    }
    return std::nullopt;
}

std::optional<int32_t> forward_progress(Run& run, const DRWIRE_MSG&) {
    DRWIRE_MSG& m = run.client.Transaction();
    run.client.Notify(RAKO_CB_PBAR, &m);
    run.client.ProgressQueue().Put(m, 0, CDr3MsgQueue::Wake::Batched);  // a full queue drops it
    return std::nullopt;
}

std::optional<int32_t> ignore(Run&, const DRWIRE_MSG&) { return std::nullopt; }

std::optional<int32_t> after_grace(Run&, const DRWIRE_MSG&) {
    platform::sleep_ms(kExitSettleMs);
    return RAKO_STATUS_SUCCESS;
}

std::optional<int32_t> copy_record(Run& run, const DRWIRE_MSG& m) {
    wire::DataView record = wire::DataView(m).From(wire::kPrefixSize);
    if (record.Size() > *run.request.answer_len) {
        run.NoteTooSmall(m);
        return RAKO_STATUS_BUFFER_TOO_SMALL;
    }
    if (record.Size()) std::memcpy(run.request.answer, record.Data(), record.Size());
    *run.request.answer_len = record.Size();
    return RAKO_STATUS_SUCCESS;
}

}  // namespace rako::commands
