// Every export a host might call from inside each of the library's callbacks
// either works or is refused at once with the status the header documents;
// none hangs, and the operation the callback came from ends unharmed.
//
// Two connections: "own" (slot 0, the one whose callback runs; a
// notification callback and a log callback) and "other" (slot 1, plain).
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "commands_fixture.h"
#include "must_finish.h"
#include "received.h"

namespace rako::test {
namespace {

using Clock = std::chrono::steady_clock;
using rako::test::PrintTo;

enum class Context { Notification, Disconnect, BuildOutput, Progress, LogOnWorker, LogOnCommandingThread };
enum class Action {
    CloseOwn,
    CloseOther,
    UnInit,
    CommandOwn,
    CommandOther,
    LogControl,
    LastError,
    ReadAsyncQ,
    ReadBuildQ,
    ReadPBarQ,
    BuildOutputSize,
    BuildOutput,
};

// How long a queue reader is asked to wait. Where the header says readers
// do not wait, the call must return well before it.
constexpr int32_t kReaderTimeoutMs = 1500;
constexpr int kAtOnceMs = 1000;
// Bound on anything that must not hang (generous for the sanitizers).
constexpr int kHangBoundMs = 20000;

enum class Returns { AtOnce, AfterReaderTimeout };

struct Expected {
    int32_t status;
    Returns returns = Returns::AtOnce;
};

// The table of the header, cell by cell.
Expected expected(Context c, Action a) {
    constexpr int32_t kRefused = RAKO_STATUS_INVALID_CONTEXT;
    const bool on_worker = c == Context::Notification || c == Context::Disconnect || c == Context::LogOnWorker;
    // Build output, progress and log callbacks run under a library lock.
    const bool under_lock = c != Context::Notification && c != Context::Disconnect;
    switch (a) {
        case Action::CloseOwn:
        case Action::UnInit:  // own is slot 0: refused before anything is closed
        case Action::CommandOwn:
            return {kRefused};
        case Action::CloseOther:
        case Action::CommandOther:
            return {under_lock ? kRefused : RAKO_STATUS_SUCCESS};
        case Action::LogControl:
            return {on_worker ? kRefused : RAKO_STATUS_SUCCESS};
        case Action::LastError:
            // The worker has issued no command on its own connection.
            return {on_worker ? kRefused : RAKO_STATUS_SUCCESS};
        case Action::ReadAsyncQ:
            return {RAKO_STATUS_CALLBACK_IN_USE};
        case Action::ReadBuildQ:
        case Action::ReadPBarQ:
            return {RAKO_STATUS_TIMEOUT, under_lock ? Returns::AtOnce : Returns::AfterReaderTimeout};
        case Action::BuildOutputSize:
        case Action::BuildOutput:
            return {RAKO_STATUS_SUCCESS};
    }
    return {-1};
}

// What the callback did; written by the callback's thread, read once done.
struct Cell {
    static inline std::atomic<Context> context{Context::Notification};
    static inline Action action = Action::CloseOwn;
    static inline int32_t own = -1, other = -1;
    static inline std::atomic<bool> armed{false};
    static inline std::atomic<bool> done{false};
    static inline int32_t result = -1;
    static inline Clock::duration took{};
    static inline std::thread::id ran_on;

    static void Act() {
        if (!armed.exchange(false)) return;
        ran_on = std::this_thread::get_id();
        auto start = Clock::now();
        result = GetCall(action);
        took = Clock::now() - start;
        done = true;
    }

    static int32_t GetCall(Action a) {
        static char text[RAKO_ERROR_TEXT_MAX];
        static DRWIRE_MSG msg;
        uint32_t u1 = 0, u2 = 0;
        int32_t kind = 0;
        switch (a) {
            case Action::CloseOwn:
                return RAKO_CloseConnection(own, 0);
            case Action::CloseOther:
                return RAKO_CloseConnection(other, 0);
            case Action::UnInit:
                return RAKO_UnInit();
            case Action::CommandOwn:
                return RAKO_GEN_MINIMIZE(own);
            case Action::CommandOther:
                return RAKO_GEN_MINIMIZE(other);
            case Action::LogControl:
                return RAKO_LogControl(own, 0, 1);
            case Action::LastError:
                return RAKO_GetLastError(own, &u1, &u2, text, sizeof text);
            case Action::ReadAsyncQ:
                return RAKO_ReadAsyncQ(own, 0, &msg, kReaderTimeoutMs);
            case Action::ReadBuildQ:
                return RAKO_ReadBuildQ(own, text, kReaderTimeoutMs);
            case Action::ReadPBarQ:
                return RAKO_ReadPBarQ(own, &kind, text, kReaderTimeoutMs);
            case Action::BuildOutputSize:
                return RAKO_GetBuildOutputSize(own, &u1);
            case Action::BuildOutput:
                return RAKO_GetBuildOutput(own, text, sizeof text);
        }
        return -1;
    }

    static void RAKO_CALL Notify(uint32_t, int32_t type, void* data) {
        const Context c = context;
        const bool mine = (c == Context::Notification && type == RAKO_CB_ASYNC_MSG &&
                           static_cast<DRWIRE_MSG*>(data)->nCode == VNT_MESSAGE) ||
                          (c == Context::Disconnect && type == RAKO_CB_DISCONNECTED) ||
                          (c == Context::BuildOutput && type == RAKO_CB_BUILD_OUTPUT) ||
                          (c == Context::Progress && type == RAKO_CB_PBAR);
        if (mine) Act();
    }

    static void RAKO_CALL Log(const char* text, int32_t length) {
        const Context c = context;
        const std::string entry(text, size_t(length));
        // The worker logs notifications; the commanding thread the message it sends.
        const bool mine =
            (c == Context::LogOnWorker && entry.find("[<==] [DBG_CALLBACK") != std::string::npos) ||
            (c == Context::LogOnCommandingThread && entry.find("[-->] [GEN_UI_LOCK") != std::string::npos);
        if (mine) Act();
    }
};

struct MatrixCase {
    std::string name;
    Context context;
    Action action;
};

class CallbackReentry : public ::testing::TestWithParam<MatrixCase> {
  protected:
    void SetUp() override {
        ASSERT_EQ(RAKO_Init(0, 0), RAKO_STATUS_SUCCESS);
        own_ide_.On(DBG_EXIT, rejected(DR_STATUS_NOT_DEBUGGING));
        own_ide_.On(DBG_STOP_EXECUTION, rejected(DR_STATUS_NOT_DEBUGGING));
        own_ide_.On(PRJ_BUILD, followed_by({build_output("compiling main.c"), build_complete(BUILD_COMPLETE_OK)}));
        own_ide_.On(PRJ_FLASH_DOWNLOAD,
                    followed_by({report_with_detail(PRJ_PBAR_TEXT, 0, "Erasing"), report(PRJ_FLASH_DOWNLOAD, 0)}));
        int32_t port = own_ide_.Port();
        ASSERT_EQ(RAKO_OpenConnection(nullptr, &own_, &port, nullptr, 0, &Cell::Notify, 0, nullptr, 0, &Cell::Log),
                  RAKO_STATUS_SUCCESS);
        port = other_ide_.Port();
        ASSERT_EQ(RAKO_OpenConnection(nullptr, &other_, &port, nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
                  RAKO_STATUS_SUCCESS);
        ASSERT_EQ(own_, 0);
        ASSERT_TRUE(own_ide_.WaitClients(1));
        ASSERT_TRUE(other_ide_.WaitClients(1));
        Cell::own = own_;
        Cell::other = other_;
        Cell::context = GetParam().context;
        Cell::action = GetParam().action;
        Cell::done = false;
        Cell::result = -1;
    }
    void TearDown() override {
        Cell::armed = false;
        EXPECT_EQ(finishes_within(kHangBoundMs, "RAKO_UnInit after the cell", [] { return RAKO_UnInit(); }),
                  RAKO_STATUS_SUCCESS);
    }

    // Makes the callback of the case's context run once, on the thread that
    // context names; returns the result of the operation it came from.
    int32_t Trigger() {
        Cell::armed = true;
        switch (GetParam().context) {
            case Context::Notification:
                EXPECT_TRUE(own_ide_.Push(notification(VNT_MESSAGE, {1})));
                return WaitDone();
            case Context::Disconnect:
                own_ide_.DropClient();
                return WaitDone();
            case Context::LogOnWorker:
                EXPECT_TRUE(own_ide_.Push(notification(DBG_CALLBACK, {})));
                return WaitDone();
            case Context::BuildOutput:
                return Commanding("the build", [&] {
                    int32_t r = RAKO_PRJ_BUILD(own_, 0);
                    // The build's own outcome, which the callback must not disturb.
                    outer_record_ = read_last_error(own_);
                    return r;
                });
            case Context::Progress:
                return Commanding("the download", [&] { return RAKO_PRJ_FLASH_DOWNLOAD(own_); });
            case Context::LogOnCommandingThread:
                return Commanding("the command", [&] { return RAKO_GEN_UI_LOCK(own_); });
        }
        return -1;
    }

    template <class Call>
    int32_t Commanding(const char* what, Call call) {
        return finishes_within(kHangBoundMs, what, [&] {
            commander_ = std::this_thread::get_id();
            return call();
        });
    }

    int32_t WaitDone() {
        return finishes_within(kHangBoundMs, "the callback", [] {
            while (!Cell::done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return int32_t(RAKO_STATUS_SUCCESS);
        });
    }

    TestIde own_ide_, other_ide_;
    int32_t own_ = -1, other_ = -1;
    std::thread::id commander_;  // the thread that ran the operation, if a host thread did
    LastError outer_record_;
};

TEST_P(CallbackReentry, WorksOrIsRefusedAtOnce) {
    const MatrixCase& c = GetParam();
    const Expected want = expected(c.context, c.action);

    EXPECT_EQ(Trigger(), RAKO_STATUS_SUCCESS) << "the operation the callback came from";
    ASSERT_TRUE(Cell::done) << "the callback ran";
    EXPECT_EQ(Cell::result, want.status);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Cell::took).count();
    if (want.returns == Returns::AtOnce) {
        EXPECT_LT(took, kAtOnceMs);
    } else {
        EXPECT_GE(took, kReaderTimeoutMs - 100) << "waits as the caller asked";
    }
    const bool on_commanding_thread = c.context == Context::BuildOutput || c.context == Context::Progress ||
                                      c.context == Context::LogOnCommandingThread;
    EXPECT_EQ(Cell::ran_on == commander_, on_commanding_thread) << "the callback ran on the thread its type names";

    // Nothing a refused command would have sent reached either IDE.
    if (c.action == Action::CommandOwn) {
        EXPECT_FALSE(has_received(own_ide_, GEN_MINIMIZE));
    }
    if (c.action == Action::CommandOther) {
        EXPECT_EQ(has_received(other_ide_, GEN_MINIMIZE), want.status == RAKO_STATUS_SUCCESS);
    }

    // The operation the callback came from is unharmed, and the connection
    // still serves commands.
    if (c.context == Context::BuildOutput) {
        EXPECT_EQ(outer_record_, (LastError{PRJ_BUILD_COMPLETE, 0, "No Error (OK)\n"}));
    }
    if (c.context != Context::Disconnect) {
        EXPECT_EQ(finishes_within(kHangBoundMs, "a command after the cell", [&] { return RAKO_GEN_UI_UNLOCK(own_); }),
                  RAKO_STATUS_SUCCESS);
    }
}

constexpr const char* kContextNames[] = {"notification", "disconnect",    "build_output",
                                         "progress",     "log_on_worker", "log_on_commanding_thread"};
constexpr const char* kActionNames[] = {
    "close_own",  "close_other",  "uninit",       "command_own", "command_other",     "log_control",
    "last_error", "read_async_q", "read_build_q", "read_pbar_q", "build_output_size", "build_output"};

std::vector<MatrixCase> all_cells() {
    std::vector<MatrixCase> cells;
    for (int c = 0; c <= int(Context::LogOnCommandingThread); ++c)
        for (int a = 0; a <= int(Action::BuildOutput); ++a)
            cells.push_back({std::string(kContextNames[c]) + "_" + kActionNames[a], Context(c), Action(a)});
    return cells;
}

INSTANTIATE_TEST_SUITE_P(Matrix, CallbackReentry, ::testing::ValuesIn(all_cells()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace rako::test
