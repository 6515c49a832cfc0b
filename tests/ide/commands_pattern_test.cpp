// The two command patterns every typed export follows: what each simple
// command sends and traces, the argument checks, and the complex command's
// rejection, message boxes and time-out.
#include "commands_fixture.h"
#include "short_timeouts.h"

namespace rako::test {
namespace {

using rako::test::PrintTo;

using CommandPatternTest = CommandsTest;

using Call = int32_t (*)(int32_t h);

// One row per export that is a single request and response. A row states what must be seen on the
// wire (code, preceding leave-debug codes, data length) and in the trace (name), and call hides
// the differing signatures behind one function type.
struct SimpleCase {
    const char* name;
    uint32_t code;
    bool leaves_debug;
    size_t sent_len;  // request data bytes
    Call call;
};

class SimpleCommands : public CommandsTest, public ::testing::WithParamInterface<SimpleCase> {};

TEST_P(SimpleCommands, SendItsCodeAndDataTraceItsNameAndLeaveDebugWhereTheyMust) {
    const SimpleCase& c = GetParam();
    EXPECT_EQ(c.call(handle_), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(ide_.ReceivedCodes(), c.leaves_debug ? after_leaving_debug({c.code}) : std::vector<uint32_t>{c.code});
    EXPECT_EQ(SentData(c.code).size(), c.sent_len);
    std::vector<std::string> trace = TraceLines::Take();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), entry_line(c.name));
    EXPECT_EQ(trace.back(), exit_line(c.name, "RAKO_STATUS_SUCCESS"));
    EXPECT_EQ(trace.size(), c.leaves_debug ? 6u : 2u) << "the quiet runs trace too";
}

// Room for any answer the default script gives (an empty payload).
unsigned char buffer[64];
// Receives results whose content no simple case compares, which is why the version row can pass it
// for both major and minor. It sits at namespace scope because a lambda converts to the plain
// function pointer Call only when it captures nothing.
uint32_t value;

// Exports whose signature is already that of Call stand in the table directly; the rest are
// wrapped in a lambda that fills in the arguments. Lengths such as 13, 30 and 7 stay below the 64
// bytes of buffer, because that many bytes are read from it as request data.
INSTANTIATE_TEST_SUITE_P(
    Table, SimpleCommands,
    ::testing::Values(
        SimpleCase{"GEN_HIDE", GEN_HIDE, false, 0, RAKO_GEN_HIDE},
        SimpleCase{"GEN_SHOW", GEN_SHOW, false, 0, RAKO_GEN_SHOW},
        SimpleCase{"GEN_RESTORE", GEN_RESTORE, false, 0, RAKO_GEN_RESTORE},
        SimpleCase{"GEN_MINIMIZE", GEN_MINIMIZE, false, 0, RAKO_GEN_MINIMIZE},
        SimpleCase{"GEN_MAXIMIZE", GEN_MAXIMIZE, false, 0, RAKO_GEN_MAXIMIZE},
        SimpleCase{"GEN_UI_LOCK", GEN_UI_LOCK, false, 0, RAKO_GEN_UI_LOCK},
        SimpleCase{"GEN_UI_UNLOCK", GEN_UI_UNLOCK, false, 0, RAKO_GEN_UI_UNLOCK},
        SimpleCase{"GEN_GET_VERSION", GEN_GET_VERSION, false, 0,
                   [](int32_t h) { return RAKO_GEN_DRWIRE_VERSION(h, &value, &value); }},
        SimpleCase{"PRJ_CLOSE", PRJ_CLOSE, true, 0, RAKO_PRJ_CLOSE},
        SimpleCase{"PRJ_ADD_GROUP", PRJ_ADD_GROUP, true, 13,
                   [](int32_t h) { return RAKO_PRJ_ADD_GROUP(h, reinterpret_cast<PRJDATA*>(buffer), 13); }},
        SimpleCase{"PRJ_DEL_GROUP", PRJ_DEL_GROUP, true, 13,
                   [](int32_t h) { return RAKO_PRJ_DEL_GROUP(h, reinterpret_cast<PRJDATA*>(buffer), 13); }},
        SimpleCase{"PRJ_ADD_FILE", PRJ_ADD_FILE, true, 13,
                   [](int32_t h) { return RAKO_PRJ_ADD_FILE(h, reinterpret_cast<PRJDATA*>(buffer), 13); }},
        SimpleCase{"PRJ_DEL_FILE", PRJ_DEL_FILE, true, 13,
                   [](int32_t h) { return RAKO_PRJ_DEL_FILE(h, reinterpret_cast<PRJDATA*>(buffer), 13); }},
        SimpleCase{"PRJ_GET_DEBUG_TARGET", PRJ_GET_DEBUG_TARGET, false, 0,
                   [](int32_t h) { return RAKO_PRJ_GET_DEBUG_TARGET(h, reinterpret_cast<DBGTGTOPT*>(buffer)); }},
        SimpleCase{"PRJ_SET_DEBUG_TARGET", PRJ_SET_DEBUG_TARGET, true, 44,
                   [](int32_t h) { return RAKO_PRJ_SET_DEBUG_TARGET(h, reinterpret_cast<DBGTGTOPT*>(buffer)); }},
        SimpleCase{"PRJ_GET_OPTITEM", PRJ_GET_OPTITEM, true, 30,
                   [](int32_t h) { return RAKO_PRJ_GET_OPTITEM(h, reinterpret_cast<TRNOPT*>(buffer), 30); }},
        SimpleCase{"PRJ_SET_OPTITEM", PRJ_SET_OPTITEM, true, 30,
                   [](int32_t h) { return RAKO_PRJ_SET_OPTITEM(h, reinterpret_cast<TRNOPT*>(buffer), 30); }},
        SimpleCase{"PRJ_CMD_PROGRESS", PRJ_CMD_PROGRESS, false, 7,
                   [](int32_t h) { return RAKO_PRJ_CMD_PROGRESS(h, buffer, 7); }},
        SimpleCase{"PRJ_ACTIVE_FILES", PRJ_ACTIVE_FILES, true, 4,
                   [](int32_t h) { return RAKO_PRJ_ACTIVE_FILES(h, &value); }},
        SimpleCase{"DBG_STATUS", DBG_STATUS, false, 0,
                   [](int32_t h) { return RAKO_DBG_STATUS(h, reinterpret_cast<int32_t*>(&value)); }},
        SimpleCase{"DBG_RESET", DBG_RESET, false, 0, RAKO_DBG_RESET},
        SimpleCase{"DBG_STEP_HLL", DBG_STEP_HLL, false, 0, RAKO_DBG_STEP_HLL},
        SimpleCase{"DBG_STEP_INTO", DBG_STEP_INTO, false, 0, RAKO_DBG_STEP_INTO},
        SimpleCase{"DBG_STEP_INSTRUCTION", DBG_STEP_INSTRUCTION, false, 0, RAKO_DBG_STEP_INSTRUCTION},
        SimpleCase{"DBG_STEP_OUT", DBG_STEP_OUT, false, 0, RAKO_DBG_STEP_OUT},
        SimpleCase{"DBG_WAKE", DBG_WAKE, false, 44,
                   [](int32_t h) { return RAKO_DBG_WAKE(h, reinterpret_cast<iWAKE*>(buffer)); }},
        SimpleCase{"DBG_SLEEP", DBG_SLEEP, false, 0, RAKO_DBG_SLEEP},
        SimpleCase{"DBG_ADR_TOFILELINE", DBG_ADR_TOFILELINE, false, 40,
                   [](int32_t h) {
                       ADRMTFL req{};
                       // The length goes in as the room for the answer, 64 bytes. It is not part
                       // of the request, so the expected data length is that of the request
                       // structure alone, 40.
                       uint32_t len = sizeof buffer;
                       return RAKO_DBG_ADR_TOFILELINE(h, &req, reinterpret_cast<AFLMAP*>(buffer), &len);
                   }},
        SimpleCase{"DBG_ADR_SHOWCODE", DBG_ADR_SHOWCODE, false, 40,
                   [](int32_t h) { return RAKO_DBG_ADR_SHOWCODE(h, reinterpret_cast<iSHOWSYNC*>(buffer)); }}),
    [](const auto& info) { return std::string(info.param.name); });

// name labels the test and must differ from row to row, since the test framework refuses duplicate
// parameter names. trace_name is the command as traced and may repeat: version_major and
// version_minor both trace GEN_GET_VERSION.
struct NullCase {
    const char* name;
    const char* trace_name;
    Call call;
};

class BadArguments : public CommandsTest, public ::testing::WithParamInterface<NullCase> {};

TEST_P(BadArguments, AreRefusedBeforeAnythingIsSentWithBothTraceLines) {
    const NullCase& c = GetParam();
    // An earlier failure stays in the record: a refused call does not touch it.
    ide_.On(GEN_HIDE, rejected(DR_STATUS_FAILED, "hidden"));
    ASSERT_EQ(RAKO_GEN_HIDE(handle_), RAKO_STATUS_COMMAND_ERROR);
    TraceLines::Take();

    EXPECT_EQ(c.call(handle_), RAKO_STATUS_INVALID_PARAM);
    EXPECT_EQ(ide_.ReceivedCodes(), std::vector<uint32_t>{GEN_HIDE}) << "nothing more was sent";
    EXPECT_EQ(TraceLines::Take(), (std::vector<std::string>{entry_line(c.trace_name),
                                                            exit_line(c.trace_name, "RAKO_STATUS_INVALID_PARAM")}));
    EXPECT_EQ(GetLastError(), (LastError{GEN_HIDE, DR_STATUS_FAILED, "hidden\n"}));
}

unsigned char record[64];
int32_t slots[8];
int32_t count = 4;
uint32_t length = sizeof record;

INSTANTIATE_TEST_SUITE_P(
    Table, BadArguments,
    ::testing::Values(
        NullCase{"version_major", "GEN_GET_VERSION",
                 [](int32_t h) { return RAKO_GEN_DRWIRE_VERSION(h, nullptr, &length); }},
        NullCase{"version_minor", "GEN_GET_VERSION",
                 [](int32_t h) { return RAKO_GEN_DRWIRE_VERSION(h, &length, nullptr); }},
        NullCase{"load_data", "PRJ_LOAD", [](int32_t h) { return RAKO_PRJ_LOAD(h, nullptr, 10); }},
        NullCase{"load_length", "PRJ_LOAD",
                 [](int32_t h) { return RAKO_PRJ_LOAD(h, reinterpret_cast<PRJDATA*>(record), 0); }},
        NullCase{"add_group", "PRJ_ADD_GROUP", [](int32_t h) { return RAKO_PRJ_ADD_GROUP(h, nullptr, 10); }},
        NullCase{"del_file_length", "PRJ_DEL_FILE",
                 [](int32_t h) { return RAKO_PRJ_DEL_FILE(h, reinterpret_cast<PRJDATA*>(record), 0); }},
        NullCase{"get_optitem", "PRJ_GET_OPTITEM", [](int32_t h) { return RAKO_PRJ_GET_OPTITEM(h, nullptr, 30); }},
        NullCase{"set_optitem_length", "PRJ_SET_OPTITEM",
                 [](int32_t h) { return RAKO_PRJ_SET_OPTITEM(h, reinterpret_cast<TRNOPT*>(record), 0); }},
        NullCase{"cmd_progress", "PRJ_CMD_PROGRESS", [](int32_t h) { return RAKO_PRJ_CMD_PROGRESS(h, record, 0); }},
        NullCase{"get_debug_target", "PRJ_GET_DEBUG_TARGET",
                 [](int32_t h) { return RAKO_PRJ_GET_DEBUG_TARGET(h, nullptr); }},
        NullCase{"set_debug_target", "PRJ_SET_DEBUG_TARGET",
                 [](int32_t h) { return RAKO_PRJ_SET_DEBUG_TARGET(h, nullptr); }},
        NullCase{"active_files", "PRJ_ACTIVE_FILES", [](int32_t h) { return RAKO_PRJ_ACTIVE_FILES(h, nullptr); }},
        NullCase{"enum_groups_index", "PRJ_ENUM_GROUPS",
                 [](int32_t h) { return RAKO_PRJ_ENUM_GROUPS(h, reinterpret_cast<SSTR*>(record), nullptr, &count); }},
        NullCase{"enum_files_group", "PRJ_ENUM_FILES",
                 [](int32_t h) {
                     return RAKO_PRJ_ENUM_FILES(h, nullptr, 5, reinterpret_cast<SSTR*>(record), slots, &count);
                 }},
        NullCase{"dbg_status", "DBG_STATUS", [](int32_t h) { return RAKO_DBG_STATUS(h, nullptr); }},
        NullCase{"dbg_wake", "DBG_WAKE", [](int32_t h) { return RAKO_DBG_WAKE(h, nullptr); }},
        NullCase{"calc_expression_length", "DBG_CALC_EXPRESSION",
                 [](int32_t h) { return RAKO_DBG_CALC_EXPRESSION(h, reinterpret_cast<VSET*>(record), 0); }},
        NullCase{"mem_read", "DBG_MEM_READ", [](int32_t h) { return RAKO_DBG_MEM_READ(h, nullptr, 24); }},
        NullCase{"serial_put", "DBG_SERIAL_PUT", [](int32_t h) { return RAKO_DBG_SERIAL_PUT(h, nullptr, 8); }},
        NullCase{
            "create_bp_answer", "DBG_CREATE_BP",
            [](int32_t h) { return RAKO_DBG_CREATE_BP(h, reinterpret_cast<BKPARM*>(record), 20, nullptr, &length); }},
        NullCase{"change_bp_length", "DBG_CHANGE_BP",
                 [](int32_t h) {
                     return RAKO_DBG_CHANGE_BP(h, reinterpret_cast<BKCHG*>(record), 40,
                                               reinterpret_cast<BKRSP*>(record), nullptr);
                 }},
        NullCase{"enumerate_bp_count", "DBG_ENUMERATE_BP",
                 [](int32_t h) { return RAKO_DBG_ENUMERATE_BP(h, reinterpret_cast<BKRSP*>(record), slots, nullptr); }},
        NullCase{
            "enum_stack_request", "DBG_ENUM_STACK",
            [](int32_t h) { return RAKO_DBG_ENUM_STACK(h, nullptr, reinterpret_cast<STACKENUM*>(record), &count); }},
        NullCase{"enum_vtr_units", "DBG_ENUM_VTR",
                 [](int32_t h) {
                     return RAKO_DBG_ENUM_VTR(h, reinterpret_cast<iVTRENUM*>(record), nullptr, slots, &count);
                 }},
        NullCase{"adr_tofileline_length", "DBG_ADR_TOFILELINE",
                 [](int32_t h) {
                     return RAKO_DBG_ADR_TOFILELINE(h, reinterpret_cast<ADRMTFL*>(record),
                                                    reinterpret_cast<AFLMAP*>(record), nullptr);
                 }},
        NullCase{"adr_showcode", "DBG_ADR_SHOWCODE", [](int32_t h) { return RAKO_DBG_ADR_SHOWCODE(h, nullptr); }},
        // Requests too long for one message; those that leave debug first
        // must not do so for a request that cannot be sent.
        NullCase{"add_file_too_long", "PRJ_ADD_FILE",
                 [](int32_t h) { return RAKO_PRJ_ADD_FILE(h, reinterpret_cast<PRJDATA*>(record), 4294967295u); }},
        NullCase{"set_optitem_too_long", "PRJ_SET_OPTITEM",
                 [](int32_t h) { return RAKO_PRJ_SET_OPTITEM(h, reinterpret_cast<TRNOPT*>(record), 32769); }},
        NullCase{"load_too_long", "PRJ_LOAD",
                 [](int32_t h) { return RAKO_PRJ_LOAD(h, reinterpret_cast<PRJDATA*>(record), 32769); }},
        NullCase{"mem_write_too_long", "DBG_MEM_WRITE",
                 [](int32_t h) { return RAKO_DBG_MEM_WRITE(h, reinterpret_cast<AMEM*>(record), 32769); }}),
    [](const auto& info) { return std::string(info.param.name); });

// One row per complex command: a command that is answered first and reports its completion later.
// Here the first answer is already a rejection, so no completion will follow.
struct RejectedCase {
    const char* name;
    uint32_t code;
    std::vector<uint32_t> before;  // the quiet runs that come first
    bool sends_complete;
    Call call;
};

class RejectedComplexCommands : public CommandsTest, public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(RejectedComplexCommands, SkipTheWaitAndStillCompleteUnlessTheyEnumerate) {
    const RejectedCase& c = GetParam();
    ide_.On(c.code, rejected(DR_STATUS_PARSE_ERROR, "refused"));
    EXPECT_EQ(c.call(handle_), RAKO_STATUS_COMMAND_ERROR);
    std::vector<uint32_t> codes = c.before;
    codes.push_back(c.code);
    if (c.sends_complete) codes.push_back(GEN_CPLX_COMPLETE);
    EXPECT_EQ(ide_.ReceivedCodes(), codes);
    EXPECT_EQ(GetLastError(), (LastError{c.code, DR_STATUS_PARSE_ERROR, "refused\n"}));
}

BKRSP answer;
uint32_t answer_len = sizeof answer;
// Room for four units, matching the initial value 4 of count, which tells an enumeration how many
// units it may fill. Keep the two in step, because count is what the export goes by.
unsigned char units[4 * RAKO_SSTR_UNIT];

INSTANTIATE_TEST_SUITE_P(
    Table, RejectedComplexCommands,
    ::testing::Values(
        RejectedCase{"PRJ_LOAD", PRJ_LOAD, kLeaveDebugCodes, true,
                     [](int32_t h) { return RAKO_PRJ_LOAD(h, reinterpret_cast<PRJDATA*>(record), 12); }},
        RejectedCase{"PRJ_BUILD", PRJ_BUILD, kLeaveDebugCodes, true, [](int32_t h) { return RAKO_PRJ_BUILD(h, 0); }},
        RejectedCase{"PRJ_CLEAN", PRJ_CLEAN, kLeaveDebugCodes, true, RAKO_PRJ_CLEAN},
        RejectedCase{"PRJ_FLASH_DOWNLOAD", PRJ_FLASH_DOWNLOAD, kLeaveDebugCodes, true, RAKO_PRJ_FLASH_DOWNLOAD},
        RejectedCase{"PRJ_ENUM_GROUPS", PRJ_ENUM_GROUPS, kLeaveDebugCodes, false,
                     [](int32_t h) { return RAKO_PRJ_ENUM_GROUPS(h, reinterpret_cast<SSTR*>(units), slots, &count); }},
        RejectedCase{"DBG_ENTER", DBG_ENTER, {}, true, RAKO_DBG_ENTER},
        RejectedCase{"DBG_EXIT", DBG_EXIT, {DBG_STOP_EXECUTION, GEN_CPLX_COMPLETE}, true, RAKO_DBG_EXIT},
        RejectedCase{"DBG_START_EXECUTION", DBG_START_EXECUTION, {}, true, RAKO_DBG_START_EXECUTION},
        RejectedCase{"DBG_STOP_EXECUTION", DBG_STOP_EXECUTION, {}, true, RAKO_DBG_STOP_EXECUTION},
        RejectedCase{"DBG_CREATE_BP",
                     DBG_CREATE_BP,
                     {},
                     true,
                     [](int32_t h) {
                         return RAKO_DBG_CREATE_BP(h, reinterpret_cast<BKPARM*>(record), 20, &answer, &answer_len);
                     }},
        RejectedCase{"DBG_ENUM_STACK",
                     DBG_ENUM_STACK,
                     {},
                     false,
                     [](int32_t h) {
                         return RAKO_DBG_ENUM_STACK(h, reinterpret_cast<iSTACKENUM*>(record),
                                                    reinterpret_cast<STACKENUM*>(units), &count);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

// completion is the last report sent, after two message boxes that are the same for both rows;
// error is the record as it must stand once the boxes and that report have been taken in.
struct MessageBoxCase {
    const char* name;
    Bytes completion;
    int32_t result;
    LastError error;
};

class MessageBoxes : public CommandsTest, public ::testing::WithParamInterface<MessageBoxCase> {};

TEST_P(MessageBoxes, AccumulateInTheRecordWithoutEndingTheWait) {
    const MessageBoxCase& c = GetParam();
    ide_.On(DBG_START_EXECUTION,
            followed_by({report(DR_MSGBOX_MSG, 0), report_with_detail(DR_MSGBOX_MSG, 33, "careful"), c.completion}));
    EXPECT_EQ(RAKO_DBG_START_EXECUTION(handle_), c.result);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(ide_.ReceivedCodes(), (std::vector<uint32_t>{DBG_START_EXECUTION, GEN_CPLX_COMPLETE}));
}

INSTANTIATE_TEST_SUITE_P(Table, MessageBoxes,
                         ::testing::Values(MessageBoxCase{"completed",
                                                          report(DBG_START_EXECUTION, 0),
                                                          RAKO_STATUS_SUCCESS,
                                                          {DR_MSGBOX_MSG, 33, "No Error (OK)\ncareful\n"}},
                                           MessageBoxCase{
                                               "failed",
                                               report_with_detail(DBG_START_EXECUTION, 11, "running"),
                                               RAKO_STATUS_COMMAND_ERROR,
                                               {DBG_START_EXECUTION, 11, "No Error (OK)\ncareful\nrunning\n"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandPatternTest, ComplexCommandWithoutCompletionTimesOutAndStillCompletes) {
    // Accepted, but the completion never comes: the 10-second wait runs out.
    ShortTimeouts short_timeouts;
    EXPECT_EQ(RAKO_DBG_START_EXECUTION(handle_), RAKO_STATUS_TIMEOUT);
    EXPECT_EQ(GetLastError(),
              (LastError{DBG_START_EXECUTION, DR_STATUS_TIMEOUT, "Timed out waiting for a response\n"}));
    EXPECT_EQ(ide_.ReceivedCodes(), (std::vector<uint32_t>{DBG_START_EXECUTION, GEN_CPLX_COMPLETE}));
}

TEST_F(CommandPatternTest, RejectedCompleteDoesNotReplaceTheCommandsOutcome) {
    ide_.On(DBG_START_EXECUTION, followed_by({report_with_detail(DBG_START_EXECUTION, 11, "running")}));
    ide_.On(GEN_CPLX_COMPLETE, rejected(DR_STATUS_FAILED, "no command in progress"));
    EXPECT_EQ(RAKO_DBG_START_EXECUTION(handle_), RAKO_STATUS_COMMAND_ERROR);
    EXPECT_EQ(GetLastError(), (LastError{DBG_START_EXECUTION, 11, "running\n"}));
}

TEST_F(CommandPatternTest, UnansweredCompleteLeavesTheCommandsRecordAlone) {
    ide_.On(DBG_START_EXECUTION, followed_by({report_with_detail(DBG_START_EXECUTION, 11, "running")}));
    Script silent;
    silent.fault = Fault::NoAnswer;
    ide_.On(GEN_CPLX_COMPLETE, silent);
    ShortTimeouts short_timeouts;
    EXPECT_EQ(RAKO_DBG_START_EXECUTION(handle_), RAKO_STATUS_COMMAND_ERROR);
    EXPECT_EQ(GetLastError(), (LastError{DBG_START_EXECUTION, 11, "running\n"}));
}

TEST_F(CommandPatternTest, CommandFromTheWorkerThreadIsRefused) {
    // The callback runs on the worker: a command from there would wait for a
    // response only the worker can receive.
    static std::atomic<int32_t> from_callback{-1};
    static int32_t h;
    h = handle_;
    RAKO_UnInit();
    ASSERT_EQ(RAKO_Init(0, 0), RAKO_STATUS_SUCCESS);
    int32_t port = ide_.Port();
    auto cb = [](uint32_t, int32_t, void*) { from_callback = RAKO_PRJ_CLOSE(h); };
    ASSERT_EQ(RAKO_OpenConnection(nullptr, &handle_, &port, nullptr, 0, cb, 0, nullptr, 0, nullptr),
              RAKO_STATUS_SUCCESS);
    h = handle_;
    ASSERT_TRUE(ide_.WaitClients(2));
    ASSERT_TRUE(ide_.Push(report(DBG_RESET, 0)));
    ASSERT_TRUE(eventually([] { return from_callback.load() != -1; }));
    EXPECT_EQ(from_callback.load(), RAKO_STATUS_INVALID_CONTEXT);
    EXPECT_TRUE(ide_.Received().empty());
}

}  // namespace
}  // namespace rako::test
