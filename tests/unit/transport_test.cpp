// The socket of a connection: which stream is current, what retiring one
// does to it, and a write to a peer that takes nothing.
#include "client/transport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/platform.h"
#include "short_timeouts.h"
#include "unit/port_helpers.h"

namespace rako {
namespace {

class TransportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        listener = platform::listen_loopback(0);
        ASSERT_NE(listener, platform::kNoSocket);
        port = platform::local_port(listener);
    }
    void TearDown() override {
        for (platform::Socket s : peers) platform::close_socket(s);
        platform::close_socket(listener);
    }
    platform::Socket Accept() {
        peers.push_back(platform::accept_client(listener, 5000));
        return peers.back();
    }
    // True once the peer sees the end of the stream.
    static bool Ended(platform::Socket peer) {
        unsigned char byte = 0;
        return platform::wait_readable(peer, 5000) > 0 && platform::receive_some(peer, &byte, 1) == 0;
    }

    std::atomic<bool> usable{true};
    Transport transport{usable};
    platform::Socket listener = platform::kNoSocket;
    int port = 0;
    std::vector<platform::Socket> peers;
};

TEST_F(TransportTest, EachConnectMakesANewStreamAndEndsTheOneBefore) {
    ASSERT_TRUE(transport.Connect(port));
    const Transport::Stream first = transport.current_stream();
    const platform::Socket first_peer = Accept();
    EXPECT_TRUE(transport.is_current(first));

    ASSERT_TRUE(transport.Connect(port));
    const Transport::Stream second = transport.current_stream();
    Accept();
    EXPECT_FALSE(transport.is_current(first));
    EXPECT_TRUE(transport.is_current(second));
    EXPECT_GT(second.generation, first.generation);
    // Shut down at once, so a read blocked on it returns.
    EXPECT_TRUE(Ended(first_peer));
    transport.CloseRetired();
}

TEST_F(TransportTest, RetiredStreamIsNoLongerCurrentAndAFailedConnectLeavesNone) {
    ASSERT_TRUE(transport.Connect(port));
    const platform::Socket peer = Accept();
    transport.Retire();
    EXPECT_EQ(transport.current(), platform::kNoSocket);
    EXPECT_TRUE(Ended(peer));

    ASSERT_TRUE(transport.Connect(port));
    const Transport::Stream stream = transport.current_stream();
    EXPECT_FALSE(transport.Connect(test::unused_port()));
    EXPECT_EQ(transport.current(), platform::kNoSocket);
    EXPECT_FALSE(transport.is_current(stream));
    transport.CloseRetired();
}

TEST_F(TransportTest, WriteToAPeerThatTakesNothingGivesUpAndEndsTheStream) {
    test::ShortTimeouts short_timeouts;
    ASSERT_TRUE(transport.Connect(port));
    const platform::Socket peer = Accept();
    // Far more than the socket buffers on both sides hold.
    const std::vector<unsigned char> big(64u << 20);
    const std::atomic<bool> no_cancel{false};
    EXPECT_FALSE(transport.Send(transport.current(), big.data(), big.size(), no_cancel));
    EXPECT_FALSE(usable.load());
    // Part of a message may be out: the stream is shut down.
    std::vector<unsigned char> drain(1 << 20);
    long n = 1;
    while (n > 0 && platform::wait_readable(peer, 5000) > 0)
        n = platform::receive_some(peer, drain.data(), drain.size());
    EXPECT_EQ(n, 0) << "the stream was not shut down";
    transport.CloseRetired();
}

}  // namespace
}  // namespace rako
