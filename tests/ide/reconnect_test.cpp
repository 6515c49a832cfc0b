// A connect that fails replaces the connection's stream with none: the
// connection is then not connected, and commands fail at once.
#include <chrono>

#include "client/client.h"
#include "commands/gen_exit.h"
#include "ide_fixture.h"

namespace rako::test {
namespace {

using Clock = std::chrono::steady_clock;

TEST(Reconnect, RefusedConnectLeavesTheConnectionNotConnected) {
    ASSERT_TRUE(platform::sockets_start());
    TestIde ide(0, 1);  // takes the first connect, refuses every later one
    Notifications notes;
    Notifications::current = &notes;
    {
        CDr3Client client(nullptr, 0, nullptr, false, nullptr, rako::commands::gen_exit);
        ASSERT_TRUE(client.Created());
        ASSERT_EQ(client.Open(0, ide.Port(), nullptr, &Notifications::Callback, 0), RAKO_STATUS_SUCCESS);
        ASSERT_TRUE(ide.WaitClients(1));

        EXPECT_EQ(client.Connect(), RAKO_STATUS_FAILED);
        EXPECT_FALSE(client.Connected());

        rako::LockGuard g(client.lock());
        client.BeginCommand();
        auto start = Clock::now();
        EXPECT_EQ(client.ExecCommand(GEN_UI_LOCK, 0, nullptr, nullptr, nullptr, false, false), RAKO_STATUS_FAILED);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
        uint32_t command = 0, status = 0;
        char text[RAKO_ERROR_TEXT_MAX];
        ASSERT_TRUE(client.GetLastError(&command, &status, text, sizeof text));
        EXPECT_EQ(command, uint32_t(GEN_UI_LOCK));
        EXPECT_EQ(status, uint32_t(DR_STATUS_FAILED));
        EXPECT_STREQ(text, "RAKO Internal Error\n");
    }
    // The connection is gone and its worker with it: nothing more can come.
    EXPECT_EQ(notes.Count(RAKO_CB_DISCONNECTED), 0u) << "a refused connect is no loss";
    Notifications::current = nullptr;
    platform::sockets_stop();
}

}  // namespace
}  // namespace rako::test
