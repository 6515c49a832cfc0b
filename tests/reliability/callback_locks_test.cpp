// Callbacks that read the library's state while a command waits on another
// thread: nothing they may call takes a lock the waiting command holds, so
// the worker goes on delivering what the command waits for.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "ide_fixture.h"
#include "must_finish.h"

namespace rako::test {
namespace {

constexpr int kBoundMs = 20000;

struct FromCallback {
    static inline std::atomic<int32_t> handle{-1};
    static inline std::atomic<bool> armed{false};
    static inline std::atomic<int32_t> last_error{-1};
    static inline std::atomic<int32_t> output_size{-1};
    static void ReadState() {
        uint32_t command = 0, status = 0, size = 0;
        char text[RAKO_ERROR_TEXT_MAX];
        last_error = RAKO_GetLastError(handle, &command, &status, text, sizeof text);
        output_size = RAKO_GetBuildOutputSize(handle, &size);
    }

    static void RAKO_CALL Notify(uint32_t, int32_t type, void*) {
        if (type == RAKO_CB_ASYNC_MSG && armed.exchange(false)) ReadState();
    }

    // On the worker's entry for a notification that came right behind a
    // command's answer: the command, woken by the answer, needs this log for
    // the answer's entry while it holds the connection lock.
    static void RAKO_CALL Log(const char* text, int32_t length) {
        if (std::string(text, size_t(length)).find("[<==]") == std::string::npos || !armed.exchange(false)) return;
        // Time for the command to reach the log.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ReadState();
    }
};

class CallbackLocks : public IdeTest {
  protected:
    void SetUp() override {
        IdeTest::SetUp();
        FromCallback::armed = false;
        FromCallback::last_error = -1;
        FromCallback::output_size = -1;
    }
    void OpenWith(RAKO_NOTIFY_CB notify, RAKO_LOG_CB log) {
        int32_t port = ide_.Port();
        ASSERT_EQ(RAKO_OpenConnection(nullptr, &handle_, &port, nullptr, 0, notify, 0, nullptr, 0, log),
                  RAKO_STATUS_SUCCESS);
        ASSERT_TRUE(ide_.WaitClients(1));
        FromCallback::handle = handle_;
    }
};

TEST_F(CallbackLocks, NotificationCallbackReadsTheRecordWhileACommandWaitsForItsAnswer) {
    OpenWith(&FromCallback::Notify, nullptr);
    // The notification comes first, then the answer the command waits for.
    Script s;
    s.fault = Fault::NoAnswer;
    s.followups.push_back({concat({notification(VNT_MESSAGE, {1}), response(DBG_STATUS, 0, u32le(1))})});
    ide_.On(DBG_STATUS, s);
    FromCallback::armed = true;
    int32_t running = -1;
    EXPECT_EQ(finishes_within(kBoundMs, "DBG_STATUS", [&] { return RAKO_DBG_STATUS(handle_, &running); }),
              RAKO_STATUS_SUCCESS);
    EXPECT_EQ(running, 1);
    // The worker itself has issued no command on its connection.
    EXPECT_EQ(FromCallback::last_error, RAKO_STATUS_INVALID_CONTEXT);
    EXPECT_EQ(FromCallback::output_size, RAKO_STATUS_SUCCESS);
}

TEST_F(CallbackLocks, LogCallbackOnTheWorkerReadsStateWhileACommandWaitsForTheLog) {
    OpenWith(nullptr, &FromCallback::Log);
    // The answer and a notification in one piece: the worker hands the
    // answer over and then logs the notification.
    Script s;
    s.glue_first_followup = true;
    s.followups.push_back({notification(DBG_CALLBACK, {})});
    ide_.On(GEN_UI_LOCK, s);
    FromCallback::armed = true;
    EXPECT_EQ(finishes_within(kBoundMs, "a command beside the worker's log callback",
                              [&] { return RAKO_GEN_UI_LOCK(handle_); }),
              RAKO_STATUS_SUCCESS);
    EXPECT_TRUE(eventually([] { return FromCallback::output_size != -1; }));
    EXPECT_EQ(FromCallback::last_error, RAKO_STATUS_INVALID_CONTEXT);
    EXPECT_EQ(FromCallback::output_size, RAKO_STATUS_SUCCESS);
}

}  // namespace
}  // namespace rako::test
