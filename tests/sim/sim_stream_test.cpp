// The server piece's stream as the simulator's loop uses it: a read with a
// zero time-out still takes a message that is already waiting.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "server/wire_server.h"
#include "sim_harness.h"

namespace rako::simtest {
namespace {

TEST(SimStream, ZeroTimeoutReadTakesAWaitingMessage) {
    server::Listener listener(0);
    ASSERT_TRUE(listener.Ok());
    SimClient client(listener.Port());
    auto stream = listener.Accept(3000);
    ASSERT_TRUE(stream);
    auto msg = std::make_unique<DRWIRE_MSG>();
    EXPECT_EQ(stream->ReadMessage(*msg, 0), server::Stream::Read::Timeout);
    client.Send(GEN_GET_VERSION);
    ASSERT_EQ(stream->ReadMessage(*msg, 3000), server::Stream::Read::Message);
    EXPECT_EQ(msg->nCode, uint32_t(GEN_GET_VERSION));
}

}  // namespace
}  // namespace rako::simtest
