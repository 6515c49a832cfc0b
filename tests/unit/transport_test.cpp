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
        listener_ = platform::listen_loopback(0);
        ASSERT_NE(listener_, platform::kNoSocket);
        port_ = platform::local_port(listener_);
    }
    void TearDown() override {
        for (platform::Socket s : peers_) platform::close_socket(s);
        platform::close_socket(listener_);
    }
    platform::Socket Accept() {
        peers_.push_back(platform::accept_client(listener_, 5000));
        return peers_.back();
    }
    // True once the peer sees the end of the stream.
    static bool Ended(platform::Socket peer) {
        unsigned char byte = 0;
        return platform::wait_readable(peer, 5000) > 0 && platform::receive_some(peer, &byte, 1) == 0;
    }

    std::atomic<bool> usable_{true};
    Transport transport_{usable_};
    platform::Socket listener_ = platform::kNoSocket;
    int port_ = 0;
    std::vector<platform::Socket> peers_;
};

TEST_F(TransportTest, EachConnectMakesANewStreamAndEndsTheOneBefore) {
    ASSERT_TRUE(transport_.Connect(port_));
    const Transport::Stream first = transport_.CurrentStream();
    const platform::Socket first_peer = Accept();
    EXPECT_TRUE(transport_.IsCurrent(first));

    ASSERT_TRUE(transport_.Connect(port_));
    const Transport::Stream second = transport_.CurrentStream();
    Accept();
    EXPECT_FALSE(transport_.IsCurrent(first));
    EXPECT_TRUE(transport_.IsCurrent(second));
    EXPECT_GT(second.generation, first.generation);
    // Shut down at once, so a read blocked on it returns.
    EXPECT_TRUE(Ended(first_peer));
    transport_.CloseRetired();
}

TEST_F(TransportTest, RetiredStreamIsNoLongerCurrentAndAFailedConnectLeavesNone) {
    ASSERT_TRUE(transport_.Connect(port_));
    const platform::Socket peer = Accept();
    transport_.Retire();
    EXPECT_EQ(transport_.Current(), platform::kNoSocket);
    EXPECT_TRUE(Ended(peer));

    ASSERT_TRUE(transport_.Connect(port_));
    const Transport::Stream stream = transport_.CurrentStream();
    EXPECT_FALSE(transport_.Connect(test::unused_port()));
    EXPECT_EQ(transport_.Current(), platform::kNoSocket);
    EXPECT_FALSE(transport_.IsCurrent(stream));
    transport_.CloseRetired();
}

TEST_F(TransportTest, WriteToAPeerThatTakesNothingGivesUpAndEndsTheStream) {
    test::ShortTimeouts short_timeouts;
    ASSERT_TRUE(transport_.Connect(port_));
    const platform::Socket peer = Accept();
    // Far more than the socket buffers on both sides hold.
    const std::vector<unsigned char> big(64u << 20);
    const std::atomic<bool> no_cancel{false};
    EXPECT_FALSE(transport_.Send(transport_.Current(), big.data(), big.size(), no_cancel));
    EXPECT_FALSE(usable_.load());
    // Part of a message may be out: the stream is shut down.
    std::vector<unsigned char> drain(1 << 20);
    long n = 1;
    while (n > 0 && platform::wait_readable(peer, 5000) > 0)
        n = platform::receive_some(peer, drain.data(), drain.size());
    EXPECT_EQ(n, 0) << "the stream was not shut down";
    transport_.CloseRetired();
}

}  // namespace
}  // namespace rako
