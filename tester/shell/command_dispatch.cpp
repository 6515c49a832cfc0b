/*
 * Turns one request record into library calls, and their outcome into notifications and log lines.
 * A NULL_CMD record carries a local kind in its first data word and runs an action from
 * kLocalRequests; other commands are looked up in kDispatch. A table row's call takes its
 * arguments from the record and leaves separate outputs in the one shared Results block. The row's
 * success function must read them at once, since the next request may overwrite them. A failed
 * table call sends Failed with the request's ticket and then logs the library's error record.
 */
#include "command_dispatch.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "RAKO.h"
#include "notifications.h"
#include "name_tables.h"
#include "tester_callbacks.h"

namespace rako::tester {

namespace {
// Both the size of the enumeration arrays and the capacity told to the library, so the two must
// change together.
constexpr int32_t kEnumSlots = 512;
// Byte counts passed for BKPARM and BKCHG; the record's own length is not used for these two
// calls.
constexpr uint32_t kBreakpointRequestSize = 1044;
constexpr uint32_t kBreakpointChangeSize = 40;
constexpr uint32_t kAddressMapSize = 2048;

// Out-parameters of the calls; only the breakpoint buffers are read again.
struct Results {
    // Shared by create, change and enumerate: the first two write a single response into slot 0,
    // the last fills the array.
    BKRSP breakpoints[kBreakpointSlots];
    int32_t breakpoint_indexes[kBreakpointSlots];
    SSTR names[kEnumSlots];
    int32_t name_indexes[kEnumSlots];
    STACKENUM stack[kEnumSlots];
    // Raw storage with RAKO_AVTR_UNIT bytes for each slot, handed to the library as AVTR*.
    unsigned char registers[kEnumSlots * RAKO_AVTR_UNIT];
    int32_t register_indexes[kEnumSlots];
    unsigned char address_map[kAddressMapSize];
    // Goes in as the capacity in slots and is passed by address, so each enumeration must set it
    // again before its call.
    int32_t count;
    // The byte counterpart of count: the room in the output buffer, set again before each call
    // that takes it.
    uint32_t size;
    uint32_t major, minor;
    uint32_t active_files;
    int32_t debug_status;
};
// The arrays are handed to the library as runs of slots, and send_breakpoint_list copies count *
// RAKO_BKRSP_SLOT bytes. A structure of another size would shift every element after the first.
static_assert(sizeof(BKRSP) == RAKO_BKRSP_SLOT && sizeof(SSTR) == RAKO_SSTR_UNIT &&
              sizeof(STACKENUM) == RAKO_STACK_SLOT);

// Built on first use and kept until the process ends; the heap holds it because the arrays are
// large for a thread's stack. There is one block and no lock, so requests must be served one at a
// time.
Results& results() {
    static const std::unique_ptr<Results> kInstance(new Results{});
    return *kInstance;
}

// Views the record's data in place, without a copy. What the library writes through this pointer
// therefore lands in the record, where send_expression_value picks it up. T must be the structure
// that belongs to the command.
template <class T>
T* data_of(RequestRecord& r) {
    return reinterpret_cast<T*>(r.data);
}

using Call = int32_t (*)(RequestRecord&, Results&);
using Success = void (*)(RequestRecord&, Results&, RequestTicket);

// Shapes of the calls: the handle only; the handle and the request record
// with its length; the handle and the request record.
template <int32_t(RAKO_CALL* F)(int32_t)>
int32_t handle_only(RequestRecord& r, Results&) {
    // F is a template argument, so each instantiation is an ordinary function whose address fits
    // the Call column of the table.
    return F(r.handle);
}
template <class T, int32_t(RAKO_CALL* F)(int32_t, T*, uint32_t)>
int32_t with_data(RequestRecord& r, Results&) {
    // The length has already been capped at kRequestDataSize by dispatch_command.
    return F(r.handle, data_of<T>(r), r.length);
}
template <class T, int32_t(RAKO_CALL* F)(int32_t, T*)>
int32_t with_record(RequestRecord& r, Results&) {
    return F(r.handle, data_of<T>(r));
}

int32_t drwire_version(RequestRecord& r, Results& out) {
    return RAKO_GEN_DRWIRE_VERSION(r.handle, &out.major, &out.minor);
}
// Passes a fixed 1 where close_connection passes the byte at kCloseTerminateOffset.
int32_t exit_ide(RequestRecord& r, Results&) { return RAKO_CloseConnection(r.handle, 1); }
// Build and rebuild share one library call and differ only in its last argument, 0 here and 1 for
// rebuild.
int32_t build(RequestRecord& r, Results&) { return RAKO_PRJ_BUILD(r.handle, 0); }
int32_t rebuild(RequestRecord& r, Results&) { return RAKO_PRJ_BUILD(r.handle, 1); }
int32_t enum_groups(RequestRecord& r, Results& out) {
    out.count = kEnumSlots;
    return RAKO_PRJ_ENUM_GROUPS(r.handle, out.names, out.name_indexes, &out.count);
}
// The record supplies the input name and its length; the names found go to the same arrays that
// enum_groups fills, replacing its results.
int32_t enum_files(RequestRecord& r, Results& out) {
    out.count = kEnumSlots;
    return RAKO_PRJ_ENUM_FILES(r.handle, data_of<SSTR>(r), r.length, out.names, out.name_indexes, &out.count);
}
int32_t active_files(RequestRecord& r, Results& out) { return RAKO_PRJ_ACTIVE_FILES(r.handle, &out.active_files); }
int32_t debug_status(RequestRecord& r, Results& out) { return RAKO_DBG_STATUS(r.handle, &out.debug_status); }
int32_t create_breakpoint(RequestRecord& r, Results& out) {
    // Room for exactly one response, although the array has kBreakpointSlots of them.
    out.size = sizeof out.breakpoints[0];
    return RAKO_DBG_CREATE_BP(r.handle, data_of<BKPARM>(r), kBreakpointRequestSize, out.breakpoints, &out.size);
}
int32_t change_breakpoint(RequestRecord& r, Results& out) {
    out.size = sizeof out.breakpoints[0];
    return RAKO_DBG_CHANGE_BP(r.handle, data_of<BKCHG>(r), kBreakpointChangeSize, out.breakpoints, &out.size);
}
int32_t enumerate_breakpoints(RequestRecord& r, Results& out) {
    out.count = kBreakpointSlots;
    return RAKO_DBG_ENUMERATE_BP(r.handle, out.breakpoints, out.breakpoint_indexes, &out.count);
}
int32_t address_to_file_line(RequestRecord& r, Results& out) {
    // Here the capacity is in bytes, not slots, because the answer is written into a plain byte
    // buffer.
    out.size = kAddressMapSize;
    return RAKO_DBG_ADR_TOFILELINE(r.handle, data_of<ADRMTFL>(r), reinterpret_cast<AFLMAP*>(out.address_map),
                                   &out.size);
}
int32_t enum_stack(RequestRecord& r, Results& out) {
    out.count = kEnumSlots;
    return RAKO_DBG_ENUM_STACK(r.handle, data_of<iSTACKENUM>(r), out.stack, &out.count);
}
int32_t enum_registers(RequestRecord& r, Results& out) {
    out.count = kEnumSlots;
    return RAKO_DBG_ENUM_VTR(r.handle, data_of<iVTRENUM>(r), reinterpret_cast<AVTR*>(out.registers),
                             out.register_indexes, &out.count);
}

// The minor number is padded to two digits: major 1 and minor 5 print as V1.05.
void log_protocol_version(RequestRecord&, Results& out, RequestTicket) {
    send_log_line_f(LEVEL_TRACE, "RAKO_GEN_DRWIRE_VERSION (DRWIRE: V%u.%02u)\n", out.major, out.minor);
}
// Sends the ticket along, so that the page waiting for this expression gets its own answer. It
// relies on with_data having passed r.data itself to the library.
void send_expression_value(RequestRecord& r, Results&, RequestTicket ticket) {
    ExpressionValue value{ticket, {}};
    std::memcpy(&value.value, r.data, sizeof value.value);  // the TVAL the library wrote back
    send_notification(value);
}
void send_succeeded(RequestRecord&, Results&, RequestTicket ticket) { send_notification(Succeeded{ticket}); }
// Copies the list into a block of its own, because the notification is handled later, when Results
// may already hold the output of another request.
void send_breakpoint_list(RequestRecord&, Results& out, RequestTicket ticket) {
    std::shared_ptr<BreakpointListBlock> block;
    try {
        block = std::make_shared<BreakpointListBlock>();
    } catch (const std::bad_alloc&) {
        return;  // not sent, as any notification without memory
    }
    // Keeps both copies inside their arrays: a negative count becomes 0, and one above
    // kBreakpointSlots is cut to that number.
    const int32_t count = std::clamp(out.count, 0, kBreakpointSlots);
    std::memcpy(block->records, out.breakpoints, size_t(count) * RAKO_BKRSP_SLOT);
    std::memcpy(block->indexes, out.breakpoint_indexes, size_t(count) * sizeof(int32_t));
    block->count = count;
    send_notification(EnumeratedBreakpoints{ticket, std::move(block)});
}

struct Row {
    uint32_t code;
    Call call;
    Success on_success;  // null: nothing beyond the traffic log
};

// Only DBG_CALC_EXPRESSION, DBG_MEM_READ, DBG_MEM_WRITE and DBG_ENUMERATE_BP send a notification
// with the ticket on success. The other rows send one only on failure, so a page must not wait for
// their success. A new command that a page waits for needs a success function here.
constexpr Row kDispatch[] = {
    {GEN_GET_VERSION, drwire_version, log_protocol_version},
    {GEN_GET_EXTVERSION, drwire_version, log_protocol_version},
    {GEN_HIDE, handle_only<RAKO_GEN_HIDE>, nullptr},
    {GEN_SHOW, handle_only<RAKO_GEN_SHOW>, nullptr},
    {GEN_RESTORE, handle_only<RAKO_GEN_RESTORE>, nullptr},
    {GEN_MINIMIZE, handle_only<RAKO_GEN_MINIMIZE>, nullptr},
    {GEN_MAXIMIZE, handle_only<RAKO_GEN_MAXIMIZE>, nullptr},
    {GEN_EXIT, exit_ide, nullptr},
    {PRJ_LOAD, with_data<PRJDATA, RAKO_PRJ_LOAD>, nullptr},
    {PRJ_ADD_GROUP, with_data<PRJDATA, RAKO_PRJ_ADD_GROUP>, nullptr},
    {PRJ_DEL_GROUP, with_data<PRJDATA, RAKO_PRJ_DEL_GROUP>, nullptr},
    {PRJ_ADD_FILE, with_data<PRJDATA, RAKO_PRJ_ADD_FILE>, nullptr},
    {PRJ_DEL_FILE, with_data<PRJDATA, RAKO_PRJ_DEL_FILE>, nullptr},
    {PRJ_GET_OPTITEM, with_data<TRNOPT, RAKO_PRJ_GET_OPTITEM>, nullptr},
    {PRJ_SET_OPTITEM, with_data<TRNOPT, RAKO_PRJ_SET_OPTITEM>, nullptr},
    {PRJ_CLOSE, handle_only<RAKO_PRJ_CLOSE>, nullptr},
    {PRJ_CLEAN, handle_only<RAKO_PRJ_CLEAN>, nullptr},
    {PRJ_BUILD_CANCEL, handle_only<RAKO_PRJ_BUILD_CANCEL>, nullptr},
    {PRJ_FLASH_DOWNLOAD, handle_only<RAKO_PRJ_FLASH_DOWNLOAD>, nullptr},
    {PRJ_BUILD, build, nullptr},
    {PRJ_REBUILD, rebuild, nullptr},
    {PRJ_GET_DEBUG_TARGET, with_record<DBGTGTOPT, RAKO_PRJ_GET_DEBUG_TARGET>, nullptr},
    {PRJ_SET_DEBUG_TARGET, with_record<DBGTGTOPT, RAKO_PRJ_SET_DEBUG_TARGET>, nullptr},
    {PRJ_ENUM_GROUPS, enum_groups, nullptr},
    {PRJ_ENUM_FILES, enum_files, nullptr},
    {PRJ_ACTIVE_FILES, active_files, nullptr},
    {DBG_ENTER, handle_only<RAKO_DBG_ENTER>, nullptr},
    {DBG_EXIT, handle_only<RAKO_DBG_EXIT>, nullptr},
    {DBG_START_EXECUTION, handle_only<RAKO_DBG_START_EXECUTION>, nullptr},
    {DBG_STOP_EXECUTION, handle_only<RAKO_DBG_STOP_EXECUTION>, nullptr},
    {DBG_RESET, handle_only<RAKO_DBG_RESET>, nullptr},
    {DBG_STEP_HLL, handle_only<RAKO_DBG_STEP_HLL>, nullptr},
    {DBG_STEP_INTO, handle_only<RAKO_DBG_STEP_INTO>, nullptr},
    {DBG_STEP_INSTRUCTION, handle_only<RAKO_DBG_STEP_INSTRUCTION>, nullptr},
    {DBG_STEP_OUT, handle_only<RAKO_DBG_STEP_OUT>, nullptr},
    {DBG_STATUS, debug_status, nullptr},
    {DBG_CALC_EXPRESSION, with_data<VSET, RAKO_DBG_CALC_EXPRESSION>, send_expression_value},
    {DBG_MEM_READ, with_data<AMEM, RAKO_DBG_MEM_READ>, send_succeeded},
    {DBG_MEM_WRITE, with_data<AMEM, RAKO_DBG_MEM_WRITE>, send_succeeded},
    {DBG_VTR_GET, with_data<VSET, RAKO_DBG_VTR_GET>, nullptr},
    {DBG_VTR_SET, with_data<VSET, RAKO_DBG_VTR_SET>, nullptr},
    {DBG_CREATE_BP, create_breakpoint, nullptr},
    {DBG_CHANGE_BP, change_breakpoint, nullptr},
    {DBG_ENUMERATE_BP, enumerate_breakpoints, send_breakpoint_list},
    {DBG_ADR_TOFILELINE, address_to_file_line, nullptr},
    {DBG_ENUM_STACK, enum_stack, nullptr},
    {DBG_ENUM_VTR, enum_registers, nullptr},
    {DBG_ADR_SHOWCODE, with_record<iSHOWSYNC, RAKO_DBG_ADR_SHOWCODE>, nullptr},
};

// Searches in table order, so the first row with the code wins; null means the code has no row.
const Row* row_for(uint32_t code) {
    const auto found =
        std::find_if(std::begin(kDispatch), std::end(kDispatch), [code](const Row& row) { return row.code == code; });
    return found == std::end(kDispatch) ? nullptr : found;
}

// Local requests.
void open_connection(RequestRecord& r) {
    r.data[kRequestDataSize - 1] = 0;  // the path ends inside the record whatever was posted
    const char* path = reinterpret_cast<const char*>(r.data + kOpenPathOffset);
    int32_t handle = -1;
    // Passed by address, so Connected reports the port as the library left it. That matters for a
    // request with port 0, which the connection page sends when the library is to launch the IDE.
    auto port = static_cast<int32_t>(read_word(r, kOpenPortOffset));
    const auto mode = static_cast<int32_t>(read_word(r, kOpenModeOffset));
    const int32_t status = RAKO_OpenConnection(nullptr, &handle, &port, path, mode, tester_notify_callback, 0, nullptr,
                                               0, tester_log_callback);
    if (status == RAKO_STATUS_SUCCESS) {
        send_notification(Connected{handle, port});
    } else {
        // Carries neither ticket nor reason, and no error line is logged here.
        send_notification(NotConnected{});
    }
}

// Logs only a close that succeeded; otherwise it adds no line and sends no notification.
void close_connection(RequestRecord& r) {
    if (RAKO_CloseConnection(r.handle, r.data[kCloseTerminateOffset]) == RAKO_STATUS_SUCCESS) {
        send_log_line_f(LEVEL_MESSAGE, "Disconnected from Dralo (Handle: %d)\n", r.handle);
    }
}

void log_versions(RequestRecord&) {
    uint32_t library = 0, protocol = 0;
    RAKO_Version(&library, &protocol);
    // Each version is one number, major times 100 plus minor: 205 splits into 2 and 05 and prints
    // as V2.05.
    send_log_line_f(LEVEL_TRACE, "RAKO_Version() = (RAKO: V%u.%02u, DRWIRE: V%u.%02u)\n", library / 100, library % 100,
                    protocol / 100, protocol % 100);
}

// Asks for the size first and then fetches into a buffer of exactly that size. If either call
// fails, nothing is sent. A size of 0 still goes through the fetch and sends an empty output.
void send_build_output(RequestRecord& r) {
    const int32_t handle = r.handle;
    uint32_t size = 0;
    if (RAKO_GetBuildOutputSize(handle, &size) != RAKO_STATUS_SUCCESS) return;
    try {
        BuildOutput output;
        output.text.resize(size);
        if (RAKO_GetBuildOutput(handle, output.text.data(), size) != RAKO_STATUS_SUCCESS) return;
        // Moved, so that a long build log is not copied again.
        send_notification(std::move(output));
    } catch (const std::bad_alloc&) {
        // no room for the output: nothing to show, as for a failed fetch
    }
}
void log_control(RequestRecord& r) { RAKO_LogControl(r.handle, r.data[kLogRawOffset], r.data[kLogTraceOffset]); }
void last_error(RequestRecord& r) { log_error_line(r.handle); }

// The action gets no ticket, so what a local request sends cannot be matched to the post that
// caused it.
struct LocalRow {
    uint32_t kind;
    void (*action)(RequestRecord&);
};
// LOCAL_STOP ends the loop and has no row. No local request reports a failure.
constexpr LocalRow kLocalRequests[] = {
    {LOCAL_VERSION, log_versions},           {LOCAL_OPEN, open_connection},    {LOCAL_CLOSE, close_connection},
    {LOCAL_BUILD_OUTPUT, send_build_output}, {LOCAL_LOG_CONTROL, log_control}, {LOCAL_LAST_ERROR, last_error},
};
}  // namespace

// The library keeps the error record per calling thread, so this must run on the thread whose call
// failed, before a later failure there can replace the record.
void log_error_line(int32_t handle) {
    uint32_t command = 0, status = 0;
    char detail[RAKO_ERROR_TEXT_MAX] = {};
    if (RAKO_GetLastError(handle, &command, &status, detail, sizeof detail) != RAKO_STATUS_SUCCESS) return;
    // Ends the text inside the buffer even when the detail fills it, since %s below reads up to a
    // zero.
    detail[sizeof detail - 1] = 0;
    // %-*s takes the width as an argument and pads on the right, which lines up the arrows and
    // status names of successive errors.
    send_log_line_f(LEVEL_ERROR, "Error occurred: %-*s ==> %-*s\nError detail  : %s", kMessageNameWidth,
                    RAKO_MessageName(command), kRemoteStatusWidth, RAKO_RemoteStatusName(status), detail);
}

// Works from the status of RAKO_Init itself and does not ask for the library's error record.
void log_start_failure(int32_t status, int32_t low_port, int32_t high_port) {
    send_log_line_f(LEVEL_ERROR, "Error occurred: RAKO_Init(%d, %d) = %s\nError detail  : %s\n", low_port, high_port,
                    library_status_name(status), RAKO_StatusText(status));
}

void dispatch_command(RequestRecord& record, RequestTicket ticket) {
    const Row* row = row_for(record.command);
    // No Failed is sent either, so a wait on this ticket would not end.
    if (!row) return;
    // Keeps the library from being told of more bytes than the record's data holds.
    record.length = std::min<uint32_t>(record.length, kRequestDataSize);
    Results& out = results();
    // A failure skips on_success, so output left in Results by an earlier request is not sent as
    // this one's answer.
    if (row->call(record, out) != RAKO_STATUS_SUCCESS) {
        send_notification(Failed{ticket});
        log_error_line(record.handle);
    } else if (row->on_success) {
        row->on_success(record, out, ticket);
    }
}

bool serve_request(RequestRecord& record, RequestTicket ticket) {
    if (record.command != NULL_CMD) {
        dispatch_command(record, ticket);
        return true;
    }
    // For a local request the first data word holds the kind; any arguments follow at their own
    // offsets.
    const uint32_t kind = read_word(record, 0);
    // Tested before the table, since the caller ends its loop and shuts the library down on false.
    if (kind == LOCAL_STOP) return false;
    // Kinds without a row are ignored.
    for (const LocalRow& row : kLocalRequests) {
        if (row.kind == kind) row.action(record);
    }
    return true;
}

}  // namespace rako::tester
