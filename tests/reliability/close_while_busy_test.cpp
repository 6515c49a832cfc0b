// Closing a connection, or shutting the library down, while another thread
// is blocked in a long command on it; and both from inside the callback.
#include <chrono>
#include <future>
#include <thread>

#include "commands_fixture.h"
#include "received.h"

namespace rako::test {
namespace {

using Clock = std::chrono::steady_clock;

enum class Closer { CloseConnection, UnInit };
// Decides both the script and the expected result: Completes lets the enumeration finish with
// success, IdeDies cuts the connection so that the blocked command fails.
enum class CommandEnds { Completes, IdeDies };

struct BusyCase {
    const char* name;
    Closer closer;
    CommandEnds ends;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BusyCase; failures then show the case's name instead of its raw bytes.
void PrintTo(const BusyCase& c, std::ostream* os) { *os << c.name; }

class CloseWhileBusy : public CommandsTest, public ::testing::WithParamInterface<BusyCase> {};

// An enumeration that the IDE ends 1.5 s after accepting it.
constexpr int kEnumerationMs = 1500;

TEST_P(CloseWhileBusy, WaitsForTheCommandThenCloses) {
    const BusyCase& c = GetParam();
    Script s;
    s.followups.push_back({notification(DBG_BP_ENUM_START, {})});
    if (c.ends == CommandEnds::Completes) s.followups.push_back({notification(DBG_BP_ENUM_END, {}), kEnumerationMs});
    ide_.On(DBG_ENUMERATE_BP, s);

    Clock::time_point command_ended;
    auto busy = std::async(std::launch::async, [&] {
        std::vector<BKRSP> slots(4);
        int32_t index[4], count = 4;
        int32_t r = RAKO_DBG_ENUMERATE_BP(handle_, slots.data(), index, &count);
        command_ended = Clock::now();
        return r;
    });
    ASSERT_TRUE(eventually([&] { return has_received(ide_, DBG_ENUMERATE_BP); }));
    std::thread dies;
    if (c.ends == CommandEnds::IdeDies) {
        dies = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ide_.DropClient();
        });
    }
    auto start = Clock::now();
    auto closing = std::async(std::launch::async, [&] {
        return c.closer == Closer::CloseConnection ? RAKO_CloseConnection(handle_, 0) : RAKO_UnInit();
    });
    ASSERT_EQ(closing.wait_for(std::chrono::seconds(4)), std::future_status::ready) << "the close is stuck";
    ASSERT_EQ(busy.wait_for(std::chrono::seconds(1)), std::future_status::ready) << "the command is stuck";
    auto closed = Clock::now();
    if (dies.joinable()) dies.join();
    EXPECT_EQ(closing.get(), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(busy.get(), c.ends == CommandEnds::Completes ? RAKO_STATUS_SUCCESS : RAKO_STATUS_FAILED);
    EXPECT_LE(command_ended, closed) << "the close waited for the command";
    EXPECT_LT(closed - start, std::chrono::milliseconds(kEnumerationMs + 1500));

    const int32_t after = c.closer == Closer::CloseConnection ? RAKO_STATUS_FAILED : RAKO_STATUS_NOT_INIT;
    EXPECT_EQ(RAKO_GEN_UI_LOCK(handle_), after);
}

INSTANTIATE_TEST_SUITE_P(Table, CloseWhileBusy,
                         ::testing::Values(BusyCase{"close_command_completes", Closer::CloseConnection,
                                                    CommandEnds::Completes},
                                           BusyCase{"close_ide_dies", Closer::CloseConnection, CommandEnds::IdeDies},
                                           BusyCase{"uninit_command_completes", Closer::UnInit, CommandEnds::Completes},
                                           BusyCase{"uninit_ide_dies", Closer::UnInit, CommandEnds::IdeDies}),
                         [](const auto& info) { return std::string(info.param.name); });

// From inside the notification callback, which runs on the worker thread
// that a close would have to wait for.
enum class Trigger { Notification, Loss };

struct CallbackCase {
    const char* name;
    Closer closer;
    Trigger trigger;
};

void PrintTo(const CallbackCase& c, std::ostream* os) { *os << c.name; }

struct FromCallback {
    static inline std::atomic<int32_t> result{-1};
    static inline std::atomic<Closer> closer{Closer::CloseConnection};
    static inline std::atomic<int32_t> handle{-1};
    static void RAKO_CALL Callback(uint32_t, int32_t, void*) {
        result = closer == Closer::CloseConnection ? RAKO_CloseConnection(handle, 0) : RAKO_UnInit();
    }
};

class CloseFromCallback : public IdeTest, public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(CloseFromCallback, IsRefusedAndTheLibraryGoesOn) {
    const CallbackCase& c = GetParam();
    FromCallback::result = -1;
    FromCallback::closer = c.closer;
    ASSERT_EQ(Open(&FromCallback::Callback), RAKO_STATUS_SUCCESS);
    FromCallback::handle = handle_;
    ASSERT_TRUE(ide_.WaitClients(1));
    if (c.trigger == Trigger::Notification) {
        ASSERT_TRUE(ide_.Push(notification(VNT_MESSAGE, {1})));
    } else {
        ide_.DropClient();
    }
    ASSERT_TRUE(eventually([] { return FromCallback::result != -1; }));
    EXPECT_EQ(FromCallback::result, RAKO_STATUS_INVALID_CONTEXT);

    int32_t check = handle_;
    EXPECT_EQ(RAKO_ConnHandleFromConnName(nullptr, &check), RAKO_STATUS_SUCCESS) << "still open, still initialised";
    if (c.trigger == Trigger::Notification) {
        EXPECT_EQ(RAKO_GEN_UI_LOCK(handle_), RAKO_STATUS_SUCCESS);
    }
    EXPECT_EQ(RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CloseFromCallback,
    ::testing::Values(CallbackCase{"close_on_notification", Closer::CloseConnection, Trigger::Notification},
                      CallbackCase{"close_on_loss", Closer::CloseConnection, Trigger::Loss},
                      CallbackCase{"uninit_on_notification", Closer::UnInit, Trigger::Notification},
                      CallbackCase{"uninit_on_loss", Closer::UnInit, Trigger::Loss}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CloseFromCallback, UnInitStopsAtTheCallbacksOwnConnection) {
    TestIde earlier_ide;
    int32_t earlier = -1, port = earlier_ide.Port();
    ASSERT_EQ(RAKO_OpenConnection(nullptr, &earlier, &port, nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
              RAKO_STATUS_SUCCESS);
    FromCallback::result = -1;
    FromCallback::closer = Closer::UnInit;
    ASSERT_EQ(Open(&FromCallback::Callback), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(earlier, 0);
    ASSERT_EQ(handle_, 1);
    ASSERT_TRUE(ide_.WaitClients(1));
    ASSERT_TRUE(ide_.Push(notification(VNT_MESSAGE, {1})));
    ASSERT_TRUE(eventually([] { return FromCallback::result != -1; }));
    EXPECT_EQ(FromCallback::result, RAKO_STATUS_INVALID_CONTEXT);

    int32_t check = earlier;
    EXPECT_EQ(RAKO_ConnHandleFromConnName(nullptr, &check), RAKO_STATUS_FAILED) << "the lower slot was closed";
    EXPECT_EQ(RAKO_GEN_UI_LOCK(handle_), RAKO_STATUS_SUCCESS) << "the callback's own connection goes on";
    EXPECT_EQ(RAKO_UnInit(), RAKO_STATUS_SUCCESS) << "and a later shut-down finishes the work";
}

}  // namespace
}  // namespace rako::test
