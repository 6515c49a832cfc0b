// The one runner behind every typed command: the simple exchange, and the
// complex command that waits for its completion on the completion queue.

#include "client/export_call.h"
#include "client/registry.h"
#include "commands/awaited_codes.h"
#include "commands/command.h"
#include "commands/gen_exit.h"
#include "protocol/names.h"
#include "protocol/wire.h"

namespace rako::commands {

namespace {

const char* trace_name(const CommandRow& row) { return names::trace_name(row.trace_code ? row.trace_code : row.code); }

// Only an ASYNC_MSG can carry a message box: the worker routes no direct
// notification with that code.
bool is_message_box(const DRWIRE_MSG& m) { return m.nCode == ASYNC_MSG && wire::command_word(m) == DR_MSGBOX_MSG; }

bool matches(const Watch& w, const DRWIRE_MSG& m) {
    return (w.match == MatchBy::HeaderCode ? m.nCode : wire::command_word(m)) == w.code;
}

// c is run.client, named so that the analysis sees whose lock is held.
int32_t wait_for_completion(CDr3Client& c, Run& run) REQUIRES(c.lock()) {
    for (;;) {
        int32_t r = c.WaitCompletion(run.row.timeout_ms);
        if (r == RAKO_STATUS_TIMEOUT) run.Note(run.row.code, DR_STATUS_TIMEOUT, "Timed out waiting for a response");
        // The stream ended under the command: its completion cannot come.
        if (r == RAKO_STATUS_FAILED) run.Note(run.row.code, DR_STATUS_FAILED, "RAKO Internal Error");
        std::optional<int32_t> result = r;
        if (r == RAKO_STATUS_SUCCESS) result = run.Handle(c.Transaction());
        if (result) {
            c.PublishHostQueues();
            return *result;
        }
    }
}

void flush(CDr3Client& c, Flush what) REQUIRES(c.lock()) {
    c.FlushCompletions();
    if (what == Flush::Progress) c.ProgressQueue().Flush();
    if (what == Flush::BuildOutput) {
        c.ClearBuildOutput();
        c.FlushBuildQueue();
    }
}

int32_t run_quietly(CDr3Client& c, const CommandRow& row);

bool fits_one_message(const Request& r) { return r.data_len <= wire::kMaxData && (r.data_len == 0 || r.data); }

// Everything between the error-record reset and the release of the lock.
int32_t perform(CDr3Client& c, const CommandRow& row, const Request& req, bool quiet) REQUIRES(c.lock()) {
    if (row.quiet_first) run_quietly(c, *row.quiet_first);
    if (row.watches.empty())
        return c.ExecCommand(row.code, req.data_len, req.data, req.answer, req.answer_len, false, quiet);

    Run run{c, row, req, quiet};
    flush(c, row.flush);
    int32_t r;
    {
        AwaitedCodes awaited(c, row.watches);
        r = c.ExecCommand(row.code, req.data_len, req.data, nullptr, nullptr, false, quiet);
        if (r == RAKO_STATUS_SUCCESS) r = wait_for_completion(c, run);
    }
    // Its outcome is not the command's: neither a rejection nor a missing
    // answer may touch the command's own entry in the error record. Nobody
    // to tell once the connection is lost.
    if (row.sends_complete && c.Connected()) {
        ErrorRecords::Muted muted(c.GetErrorRecords());
        (void)c.ExecCommand(GEN_CPLX_COMPLETE, 0, nullptr, nullptr, nullptr, false, true);
    }
    return r;
}

// A command run inside another: the caller holds the lock and has reset
// the error record.
int32_t run_quietly(CDr3Client& c, const CommandRow& row) {
    const char* trace = trace_name(row);
    c.LogCall(trace, false);
    int32_t r;
    {
        LockGuard g(c.lock());
        r = perform(c, row, {}, true);
    }
    c.LogCall(trace, true, r);
    return r;
}

}  // namespace

Run::Run(CDr3Client& c, const CommandRow& r, const Request& req, bool q) : client(c), row(r), request(req), quiet(q) {
    if (row.storage && request.count) capacity = *request.count;
}

void Run::Note(uint32_t command, uint32_t status, const char* line) {
    if (!quiet) client.SetError(command, status, line);
}

void Run::NoteDetail(const DRWIRE_MSG& report) {
    if (!quiet) client.SetRemoteError(wire::command_word(report), wire::status_word(report), report);
}

void Run::NoteTooSmall(const DRWIRE_MSG& report) {
    Note(wire::command_word(report), DR_STATUS_BUFFER_TOO_SMALL, "Return buffer passed too small for result");
}

std::optional<int32_t> Run::Handle(const DRWIRE_MSG& m) {
    if (is_message_box(m)) {
        NoteDetail(m);  // boxes accumulate; the wait goes on
        return std::nullopt;
    }
    for (const Watch& w : row.watches)
        if (matches(w, m)) return w.react(*this, m);
    return std::nullopt;
}

int32_t gen_exit(CDr3Client& c) {
    c.LogCall("CDr3Client::GEN_EXIT", false);
    int32_t r;
    {
        LockGuard g(c.lock());
        c.BeginCommand();
        run_quietly(c, kDbgExit);  // its result is of no interest to anyone
        r = c.ExecCommand(GEN_EXIT, 0, nullptr, nullptr, nullptr, false, false);
    }
    c.LogCall("CDr3Client::GEN_EXIT", true, r);
    return r;
}

int32_t run_export(int32_t handle, const CommandRow& row, bool args_ok, const Request& request) {
    return export_call([&]() -> int32_t {
        GuardedConnection g = guard_connection(handle, ThreadCheck::Command);
        if (!g) return g.status;
        CDr3Client& c = *g.client;
        const char* trace = trace_name(row);
        c.LogCall(trace, false);
        int32_t r = RAKO_STATUS_INVALID_PARAM;
        // Checked before anything is sent (leaving debug included) and before
        // the thread's record is cleared: a bad argument changes nothing.
        if (args_ok && fits_one_message(request)) {
            LockGuard lock(c.lock());
            c.BeginCommand();
            r = perform(c, row, request, false);
        }
        c.LogCall(trace, true, r);
        return r;
    });
}

int32_t run_record_export(int32_t handle, const CommandRow& row, void* record, uint32_t len) {
    uint32_t capacity = len;
    return run_export(handle, row, record && len,
                      {.data = record, .data_len = len, .answer = record, .answer_len = &capacity});
}

}  // namespace rako::commands
