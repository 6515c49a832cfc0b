// A typed command is a row: a CommandRow says what is sent, what runs
// before it, and, for complex commands, which later messages the command
// waits for and how each of them is handled. One runner executes every row.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "RAKO.h"
#include "client/client.h"

namespace rako::commands {

inline constexpr Timeout kShortWaitMs{10000};
inline constexpr Timeout kLongWaitMs{180000};

// What the host passed: the request bytes, where an answer goes, and the
// result arrays of an enumeration.
struct Request {
    const void* data = nullptr;
    uint32_t data_len = 0;
    void* answer = nullptr;
    uint32_t* answer_len = nullptr;  // in: capacity; out: bytes copied
    int32_t* index = nullptr;
    int32_t* count = nullptr;  // in: capacity; out: items stored
};

struct CommandRow;

// One execution of a command, with the state its handlers share.
struct Run {
    // An enumeration's capacity is the host's count on entry.
    Run(CDr3Client& client, const CommandRow& row, const Request& request, bool quiet);

    CDr3Client& client;
    const CommandRow& row;
    const Request& request;
    bool quiet;
    bool detail_recorded = false;  // an earlier report already explains the failure
    int64_t capacity = 0;          // enumeration: units or slots the host offers
    int64_t next_unit = 0;
    int32_t items = 0;

    // The error record, unless the run is quiet.
    void Note(uint32_t command, uint32_t status, const char* line);
    // The report's own command word, status and detail text.
    void NoteDetail(const DRWIRE_MSG& report);
    void NoteTooSmall(const DRWIRE_MSG& report);

    // One message the wait took off the completion queue: a message box
    // adds its detail to the error record; otherwise the first watch that
    // matches it reacts. A result ends the wait, nullopt goes on.
    std::optional<int32_t> Handle(const DRWIRE_MSG& m);
};

// Handles one awaited message: a result ends the wait, nullopt goes on.
using Reaction = std::optional<int32_t> (*)(Run&, const DRWIRE_MSG&);

enum class MatchBy { FirstDataWord, HeaderCode };

struct Watch {
    uint32_t code;
    MatchBy match;
    Reaction react;
};

// State emptied before a complex command's request, besides the completion queue.
enum class Flush { Nothing, Progress, BuildOutput };

// A build completion code and what it leaves in the error record.
struct CompletionCode {
    uint32_t code;
    uint32_t status;
    const char* line;
};

// Where enumerated items go. An item spanning units takes
// ceil(data length / unit) of them (the item prefix counts); otherwise each
// item takes one slot and must fit it.
struct EnumStorage {
    uint32_t unit;
    bool spans_units;
    bool indexed;           // the host's index array receives each item's first unit
    bool last_unit_unused;  // the last unit is never filled
};

inline constexpr uint32_t kStatusOk[] = {DR_STATUS_SUCCESS};

struct CommandRow {
    uint32_t code;
    uint32_t trace_code = 0;  // names the trace lines when not code
    // Runs quietly first, its result ignored: leaving debug, stopping the target.
    const CommandRow* quiet_first = nullptr;
    // Complex commands: the awaited messages after DR_MSGBOX_MSG, in order.
    std::span<const Watch> watches = {};
    Timeout timeout_ms{0};        // per awaited message
    bool sends_complete = false;  // GEN_CPLX_COMPLETE ends the command
    Flush flush = Flush::Nothing;
    std::span<const uint32_t> accepted = kStatusOk;  // completion statuses that succeed
    Reaction on_accept = nullptr;                    // result of an accepted completion; SUCCESS when null
    std::span<const CompletionCode> completion_codes = {};
    const EnumStorage* storage = nullptr;
};

// DBG_EXIT, which every command that leaves debug runs quietly first.
extern const CommandRow kDbgExit;
inline constexpr const CommandRow* kLeavesDebug = &kDbgExit;

// The connection guard, the trace lines, the argument check (args_ok), the
// lock and the error-record reset around one run of row.
int32_t run_export(int32_t handle, const CommandRow& row, bool args_ok = true, const Request& request = {});

// A record that is both the request (len bytes) and the answer buffer
// (capacity len); the answer's length is not reported.
int32_t run_record_export(int32_t handle, const CommandRow& row, void* record, uint32_t len);

}  // namespace rako::commands
