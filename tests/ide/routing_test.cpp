// The worker: framing of the stream and routing of every message to the
// waiting command, the callback, the asynchronous and completion queues.
#include "ide_fixture.h"
#include "protocol/wire.h"

namespace rako::test {
namespace {

using RoutingTest = IdeTest;

Bytes async_report(uint32_t kind) { return report(kind, 0, u32le(kind)); }

// Takes every message currently in asynchronous queue q.
std::vector<Bytes> drain(int32_t h, int32_t q) {
    std::vector<Bytes> out;
    auto m = std::make_unique<DRWIRE_MSG>();
    while (RAKO_ReadAsyncQ(h, q, m.get(), 200) == RAKO_STATUS_SUCCESS) out.push_back(bytes_of(*m));
    return out;
}

TEST_F(RoutingTest, WithoutCallbackQueuesOneAndTwoGetEverythingQueueZeroSkipsWakeAndSleep) {
    ASSERT_EQ(Open(), RAKO_STATUS_SUCCESS);
    Bytes build_line = notification(PRJ_BUILD_OUTPUT, concat({u32le(2), u32le(0), Bytes{'o', 'k'}}));
    Bytes wake = async_report(DBG_WAKE), sleep = async_report(DBG_SLEEP), vnt = notification(VNT_MESSAGE, {1});
    ASSERT_TRUE(ide_.Push(concat({build_line, wake, sleep, vnt})));
    std::vector<Bytes> all = {build_line, wake, sleep, vnt};
    EXPECT_EQ(drain(handle_, 1), all);
    EXPECT_EQ(drain(handle_, 2), all);
    EXPECT_EQ(drain(handle_, 0), (std::vector<Bytes>{build_line, vnt}));
}

TEST_F(RoutingTest, WithCallbackTheQueuesStayEmptyAndTheCallbackSeesEveryNotification) {
    ASSERT_EQ(Open(true), RAKO_STATUS_SUCCESS);
    Bytes a = async_report(DBG_START_EXECUTION), b = notification(DBG_CHANGE_BP, u32le(0));
    ASSERT_TRUE(ide_.Push(concat({a, b})));
    ASSERT_TRUE(eventually([&] { return notes_.Count(RAKO_CB_ASYNC_MSG) == 2; }));
    EXPECT_EQ(notes_.seen[0].second, a);
    EXPECT_EQ(notes_.seen[1].second, b);
    EXPECT_EQ(notes_.users[0], 77u);
    auto m = std::make_unique<DRWIRE_MSG>();
    EXPECT_EQ(RAKO_ReadAsyncQ(handle_, 1, m.get(), 0), RAKO_STATUS_CALLBACK_IN_USE);
    EXPECT_EQ(RAKO_FlushAsyncQ(handle_, 1), RAKO_STATUS_CALLBACK_IN_USE);
}

TEST_F(RoutingTest, MessageInOneBytePiecesIsAssembledOnce) {
    ASSERT_EQ(Open(), RAKO_STATUS_SUCCESS);
    Bytes msg = notification(VNT_MESSAGE, Bytes(300, 'v'));
    for (unsigned char c : msg) ASSERT_TRUE(ide_.Push(Bytes{c}));
    EXPECT_EQ(drain(handle_, 1), std::vector<Bytes>{msg});
}

TEST_F(RoutingTest, ResponseInOneBytePiecesReachesTheCommand) {
    ASSERT_EQ(Open(), RAKO_STATUS_SUCCESS);
    Script s;
    s.fault = Fault::OneBytePieces;
    ide_.On(GEN_GET_VERSION, s);
    auto m = raw_message(GEN_GET_VERSION);
    ASSERT_EQ(RAKO_TxRxRaw(handle_, m.get()), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(bytes_of(*m), response(GEN_GET_VERSION, 0));
}

TEST_F(RoutingTest, ResponseAndNotificationInOneWriteAreRoutedInOrder) {
    ASSERT_EQ(Open(), RAKO_STATUS_SUCCESS);
    Script s;
    s.glue_first_followup = true;
    s.followups.push_back({async_report(DBG_RESET)});
    ide_.On(DBG_RESET, s);
    auto m = raw_message(DBG_RESET);
    ASSERT_EQ(RAKO_TxRxRaw(handle_, m.get()), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(bytes_of(*m), response(DBG_RESET, 0));
    EXPECT_EQ(drain(handle_, 1), std::vector<Bytes>{async_report(DBG_RESET)});
}

TEST_F(RoutingTest, UnaskedResponseIsDroppedAndOtherCodesToo) {
    ASSERT_EQ(Open(), RAKO_STATUS_SUCCESS);
    // The marker behind them shows when the worker has routed the rest.
    Bytes marker = notification(VNT_MESSAGE, {9});
    ASSERT_TRUE(
        ide_.Push(concat({response(GEN_HIDE, 0), notification(GEN_SHOW, {}), notification(0x5003, {}), marker})));
    EXPECT_EQ(drain(handle_, 1), std::vector<Bytes>{marker});
    auto m = raw_message(GEN_UI_LOCK);
    ASSERT_EQ(RAKO_TxRxRaw(handle_, m.get()), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(bytes_of(*m), response(GEN_UI_LOCK, 0)) << "the unasked response was not kept for later";
}

// A total length outside 32..32800 breaks the stream: reported once as a
// loss, nothing written beyond the receive buffer.
class BadHeader : public IdeTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(BadHeader, IsTreatedAsALostConnection) {
    ASSERT_EQ(Open(true), RAKO_STATUS_SUCCESS);
    ASSERT_TRUE(ide_.Push(concat({header(GetParam(), VNT_MESSAGE, 0), Bytes(64, 0xAB)})));
    ASSERT_TRUE(eventually([&] { return notes_.Count(RAKO_CB_DISCONNECTED) == 1; }));
    // The close ends the worker: whatever it was still to report is in.
    ASSERT_EQ(RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(notes_.Count(RAKO_CB_DISCONNECTED), 1u);
    EXPECT_EQ(notes_.Count(RAKO_CB_ASYNC_MSG), 0u);
    EXPECT_EQ(notes_.seen[0].second, u32le(uint32_t(handle_)));
}

INSTANTIATE_TEST_SUITE_P(Lengths, BadHeader, ::testing::Values(0u, 4u, 31u, 32801u, 0xFFFFFFFFu));

TEST_F(RoutingTest, LargestMessageIsRouted) {
    ASSERT_EQ(Open(), RAKO_STATUS_SUCCESS);
    Bytes big = notification(VNT_MESSAGE, Bytes(DRWIRE_MAX_DATA, 0x11));
    ASSERT_EQ(big.size(), size_t(DRWIRE_MAX_MSG));
    ASSERT_TRUE(ide_.Push(big));
    EXPECT_EQ(drain(handle_, 2), std::vector<Bytes>{big});
}

TEST_F(RoutingTest, ClosedStreamIsReportedExactlyOnce) {
    ASSERT_EQ(Open(true), RAKO_STATUS_SUCCESS);
    ide_.DropClient();
    ASSERT_TRUE(eventually([&] { return notes_.Count(RAKO_CB_DISCONNECTED) == 1; }));
    ASSERT_EQ(RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);  // ends the worker
    EXPECT_EQ(notes_.Count(RAKO_CB_DISCONNECTED), 1u);
}

// A command from inside the notification callback would block the thread
// that must receive its answer.
std::atomic<int32_t> g_result_in_callback{-1};
int32_t g_handle_for_callback = -1;
void RAKO_CALL command_from_callback(uint32_t, int32_t type, void*) {
    if (type != RAKO_CB_ASYNC_MSG) return;
    auto m = raw_message(GEN_UI_LOCK);
    g_result_in_callback = RAKO_TxRxRaw(g_handle_for_callback, m.get());
}

TEST_F(RoutingTest, CommandFromInsideTheCallbackIsRefusedAndSendsNothing) {
    int32_t port = ide_.Port();
    ASSERT_EQ(RAKO_OpenConnection(nullptr, &handle_, &port, nullptr, 0, command_from_callback, 0, nullptr, 0, nullptr),
              RAKO_STATUS_SUCCESS);
    g_handle_for_callback = handle_;
    ASSERT_TRUE(ide_.WaitClients(1));
    ASSERT_TRUE(ide_.Push(notification(VNT_MESSAGE, {1})));
    ASSERT_TRUE(eventually([] { return g_result_in_callback != -1; }));
    EXPECT_EQ(g_result_in_callback, RAKO_STATUS_INVALID_CONTEXT);
    // A round trip from here: the IDE answers in order, so what the callback
    // might have sent would have come before it.
    auto marker = raw_message(GEN_UI_UNLOCK);
    ASSERT_EQ(RAKO_TxRxRaw(handle_, marker.get()), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(ide_.ReceivedCodes(), std::vector<uint32_t>{GEN_UI_UNLOCK});
}

}  // namespace
}  // namespace rako::test
