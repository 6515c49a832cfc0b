// What a close or a shut-down ends: host threads waiting without limit on
// the connection's queues, commands that keep coming while the IDE answers
// nothing, callbacks of the connection still running, and partners whose
// disconnect callbacks close each other.
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "ide_fixture.h"

namespace rako::test {
namespace {

using Clock = std::chrono::steady_clock;

// Far below any wait the calls could otherwise sit out.
constexpr auto kPromptly = std::chrono::milliseconds(1500);

enum class Closer { CloseConnection, UnInit };

void PrintTo(Closer c, std::ostream* os) { *os << (c == Closer::CloseConnection ? "close" : "uninit"); }

int32_t close_with(Closer c, int32_t handle) {
    return c == Closer::CloseConnection ? RAKO_CloseConnection(handle, 0) : RAKO_UnInit();
}

std::string closer_name(const ::testing::TestParamInfo<Closer>& info) {
    return info.param == Closer::CloseConnection ? "close" : "uninit";
}

// Runs a call on a thread of its own; the future is left behind, not waited
// for, if the call never returns (the test then fails instead of hanging).
template <class Call>
std::shared_future<int32_t> on_own_thread(Call call) {
    auto done = std::make_shared<std::promise<int32_t>>();
    std::shared_future<int32_t> result = done->get_future().share();
    std::thread([done, call] { done->set_value(call()); }).detach();
    return result;
}

class CloseWakesReaders : public IdeTest, public ::testing::WithParamInterface<Closer> {};

TEST_P(CloseWakesReaders, EveryReaderWaitingWithoutLimitReturns) {
    ASSERT_EQ(Open(false), RAKO_STATUS_SUCCESS);  // no callback: the asynchronous queues fill
    const int32_t h = handle_;
    std::vector<std::shared_future<int32_t>> readers;
    for (int32_t q = 0; q < 3; ++q) {
        readers.push_back(on_own_thread([h, q] {
            auto m = std::make_unique<DRWIRE_MSG>();
            return RAKO_ReadAsyncQ(h, q, m.get(), -1);
        }));
    }
    readers.push_back(on_own_thread([h] {
        char text[RAKO_TEXT_BUFFER_MIN];
        return RAKO_ReadBuildQ(h, text, -1);
    }));
    readers.push_back(on_own_thread([h] {
        char text[RAKO_TEXT_BUFFER_MIN];
        int32_t kind = 0;
        return RAKO_ReadPBarQ(h, &kind, text, -1);
    }));
    // Gives the readers time to begin their waits (one that comes late is
    // refused by the closed handle, with the same status).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(close_with(GetParam(), handle_), RAKO_STATUS_SUCCESS);
    for (auto& r : readers) {
        ASSERT_EQ(r.wait_for(kPromptly), std::future_status::ready) << "a reader still waits";
        const int32_t status = r.get();
        EXPECT_TRUE(status == RAKO_STATUS_FAILED || (GetParam() == Closer::UnInit && status == RAKO_STATUS_NOT_INIT))
            << status;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CloseWakesReaders, ::testing::Values(Closer::CloseConnection, Closer::UnInit),
                         closer_name);

class CloseIsNotStarved : public IdeTest, public ::testing::WithParamInterface<Closer> {};

TEST_P(CloseIsNotStarved, CommandsLoopingOnASilentIdeDoNotHoldItUp) {
    Script silent;
    silent.fault = Fault::NoAnswer;
    ide_.On(GEN_UI_LOCK, silent);
    ASSERT_EQ(Open(false), RAKO_STATUS_SUCCESS);
    const int32_t h = handle_;
    std::vector<std::shared_future<int32_t>> loopers;
    for (int i = 0; i < 3; ++i) {
        loopers.push_back(on_own_thread([h] {
            int32_t r;
            while ((r = RAKO_GEN_UI_LOCK(h)) == RAKO_STATUS_TIMEOUT) {
            }
            return r;
        }));
    }
    ASSERT_TRUE(eventually([&] { return ide_.Received().size() >= 1; }));
    auto start = Clock::now();
    auto closing = on_own_thread([&] { return close_with(GetParam(), h); });
    ASSERT_EQ(closing.wait_for(kPromptly), std::future_status::ready) << "the close waits behind the commands";
    EXPECT_EQ(closing.get(), RAKO_STATUS_SUCCESS);
    EXPECT_LT(Clock::now() - start, kPromptly);
    for (auto& l : loopers) {
        ASSERT_EQ(l.wait_for(kPromptly), std::future_status::ready) << "a command still waits";
        const int32_t status = l.get();
        EXPECT_TRUE(status == RAKO_STATUS_FAILED || (GetParam() == Closer::UnInit && status == RAKO_STATUS_NOT_INIT))
            << status;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CloseIsNotStarved, ::testing::Values(Closer::CloseConnection, Closer::UnInit),
                         closer_name);

// A notification callback that waits on its own connection's build-output
// queue, as a host may do there.
struct WaitingCallback {
    static inline std::atomic<int32_t> handle{-1};
    static inline std::atomic<int> state{0};  // 1 while it runs, 2 once it has returned
    static void RAKO_CALL Callback(uint32_t, int32_t type, void*) {
        if (type != RAKO_CB_ASYNC_MSG || state != 0) return;
        state = 1;
        char text[RAKO_TEXT_BUFFER_MIN];
        RAKO_ReadBuildQ(handle, text, 2000);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a little work after the wait
        state = 2;
    }
};

class CloseWaitsForCallbacks : public IdeTest, public ::testing::WithParamInterface<Closer> {};

TEST_P(CloseWaitsForCallbacks, NoCallbackRunsOnceTheCloseHasReturned) {
    WaitingCallback::state = 0;
    ASSERT_EQ(Open(&WaitingCallback::Callback), RAKO_STATUS_SUCCESS);
    WaitingCallback::handle = handle_;
    ASSERT_TRUE(ide_.WaitClients(1));
    ASSERT_TRUE(ide_.Push(notification(VNT_MESSAGE, {1})));
    ASSERT_TRUE(eventually([] { return WaitingCallback::state == 1; }));
    auto start = Clock::now();
    EXPECT_EQ(close_with(GetParam(), handle_), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(WaitingCallback::state, 2) << "the callback still ran after the close returned";
    EXPECT_LT(Clock::now() - start, kPromptly) << "the callback's wait on the queue was ended, not sat out";
}

INSTANTIATE_TEST_SUITE_P(Table, CloseWaitsForCallbacks, ::testing::Values(Closer::CloseConnection, Closer::UnInit),
                         closer_name);

// Two connections whose IDEs go away together, each disconnect callback
// closing the other connection.
struct Partners {
    static inline std::atomic<int32_t> handles[2] = {-1, -1};
    static inline std::atomic<int> started{0};
    static inline std::atomic<int> finished{0};
    static inline std::atomic<int32_t> results[2] = {-1, -1};
    static void RAKO_CALL Callback(uint32_t user, int32_t type, void*) {
        if (type != RAKO_CB_DISCONNECTED) return;
        ++started;
        // Both callbacks run before either closes: the worst case.
        auto end = Clock::now() + std::chrono::seconds(3);
        while (started < 2 && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        results[user] = RAKO_CloseConnection(handles[1 - user], 0);
        ++finished;
    }
};

TEST_F(IdeTest, PartnersClosingEachOtherFromTheirDisconnectCallbacksBothReturn) {
    TestIde other_ide;
    Partners::started = 0;
    Partners::finished = 0;
    TestIde* ides[2] = {&ide_, &other_ide};
    for (uint32_t i = 0; i < 2; ++i) {
        int32_t h = -1, port = ides[i]->Port();
        ASSERT_EQ(RAKO_OpenConnection(nullptr, &h, &port, nullptr, 0, &Partners::Callback, i, nullptr, 0, nullptr),
                  RAKO_STATUS_SUCCESS);
        Partners::handles[i] = h;
        ASSERT_TRUE(ides[i]->WaitClients(1));
    }
    ide_.DropClient();
    other_ide.DropClient();
    ASSERT_TRUE(eventually([] { return Partners::finished == 2; }, 10000)) << "the callbacks are stuck";
    EXPECT_EQ(Partners::results[0], RAKO_STATUS_SUCCESS);
    EXPECT_EQ(Partners::results[1], RAKO_STATUS_SUCCESS);
    for (int32_t h : {Partners::handles[0].load(), Partners::handles[1].load()}) {
        int32_t check = h;
        EXPECT_EQ(RAKO_ConnHandleFromConnName(nullptr, &check), RAKO_STATUS_FAILED) << "slot " << h << " emptied";
    }
    auto start = Clock::now();
    EXPECT_EQ(RAKO_UnInit(), RAKO_STATUS_SUCCESS);
    EXPECT_LT(Clock::now() - start, kPromptly);
}

}  // namespace
}  // namespace rako::test
