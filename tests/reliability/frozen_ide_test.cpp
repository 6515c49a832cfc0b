// An IDE that stops reading: once the stream's buffers are full a send
// cannot finish. It gives up after the response time-out as for a lost
// connection, and a close or a shut-down ends it at once.
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "ide_fixture.h"
#include "short_timeouts.h"
#include "platform/platform.h"
#include "server/wire_server.h"

namespace rako::test {
namespace {

using Clock = std::chrono::steady_clock;

// A peer that accepts the connection and never reads from it. It answers
// all the same: a response goes out every millisecond, and each command
// takes the first that arrives while it waits, so commands return until the
// buffers are full.
class FrozenIde {
  public:
    FrozenIde() : port_(platform::local_port(listener_)) {}
    ~FrozenIde() {
        stop_ = true;
        if (answering_.joinable()) answering_.join();
        platform::close_socket(client_);
        platform::close_socket(listener_);
    }
    int Port() const { return port_; }
    bool Accept() {
        client_ = platform::accept_client(listener_, 5000);
        if (client_ == platform::kNoSocket) return false;
        answering_ = std::thread([this] {
            const Bytes answer = response(GEN_UI_LOCK, 0);
            while (!stop_) {
                // Bounded: once the library no longer reads, nor does it
                // take the answers.
                platform::send_within(client_, answer.data(), answer.size(), 100, stop_);
                platform::sleep_ms(1);
            }
        });
        return true;
    }

  private:
    platform::Socket listener_ = platform::listen_loopback(0);
    int port_;
    platform::Socket client_ = platform::kNoSocket;
    std::atomic<bool> stop_{false};
    std::thread answering_;
};

// A 32 KB request: the IDE's buffers fill after a few hundred.
std::unique_ptr<DRWIRE_MSG> big_request() { return raw_message(GEN_UI_LOCK, Bytes(DRWIRE_MAX_DATA, 0x5A)); }

class FrozenIdeTest : public IdeTest {
  protected:
    void SetUp() override {
        IdeTest::SetUp();
        Notifications::current = &notes_;
        int32_t port = frozen_.Port();
        ASSERT_EQ(
            RAKO_OpenConnection(nullptr, &handle_, &port, nullptr, 0, &Notifications::Callback, 0, nullptr, 0, nullptr),
            RAKO_STATUS_SUCCESS);
        ASSERT_TRUE(frozen_.Accept());
    }

    // Sends big requests on a thread of its own until one fails; started_ms
    // is when the request in progress began.
    void StartSending() {
        sender_ = std::thread([this] {
            auto m = big_request();
            for (int i = 0; i < 100000; ++i) {
                started_ms_ = platform::tick_ms();
                in_progress_ = true;
                auto before = Clock::now();
                int32_t r = RAKO_TxRxRaw(handle_, m.get());
                last_spent_ = Clock::now() - before;
                in_progress_ = false;
                if (r != RAKO_STATUS_SUCCESS) {
                    result_ = r;
                    break;
                }
                m = big_request();  // the answer came back over it
            }
            done_ = true;
        });
    }
    // True once a request has been stuck for ms.
    bool StuckFor(uint32_t ms) { return in_progress_ && platform::tick_ms() - started_ms_ >= ms; }

    FrozenIde frozen_;
    std::thread sender_;
    std::atomic<uint32_t> started_ms_{0};
    std::atomic<bool> in_progress_{false};
    std::atomic<bool> done_{false};
    std::atomic<int32_t> result_{RAKO_STATUS_SUCCESS};
    Clock::duration last_spent_{};
};

TEST_F(FrozenIdeTest, StuckSendFailsAfterTheResponseTimeOutAsALoss) {
    ShortTimeouts short_timeouts;
    StartSending();
    ASSERT_TRUE(eventually([&] { return done_.load(); }, 60000)) << "the send never gave up";
    sender_.join();
    EXPECT_EQ(result_, RAKO_STATUS_FAILED);
    EXPECT_GE(last_spent_, short_timeouts.Scaled(4900));
    EXPECT_LT(last_spent_, short_timeouts.Scaled(9000));
    ASSERT_TRUE(eventually([&] { return notes_.Count(RAKO_CB_DISCONNECTED) == 1; })) << "reported as a loss";
    // The connection is lost: the next command fails at once.
    auto start = Clock::now();
    EXPECT_EQ(RAKO_GEN_UI_LOCK(handle_), RAKO_STATUS_FAILED);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(notes_.Count(RAKO_CB_DISCONNECTED), 1u) << "reported once";
}

class SendInProgress : public FrozenIdeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SendInProgress, IsEndedByACloseOrAShutDown) {
    const bool uninit = GetParam();
    StartSending();
    ASSERT_TRUE(eventually([&] { return StuckFor(500); }, 60000));
    auto start = Clock::now();
    EXPECT_EQ(uninit ? RAKO_UnInit() : RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2000));
    ASSERT_TRUE(eventually([&] { return done_.load(); }, 2000)) << "the send goes on";
    sender_.join();
    EXPECT_EQ(result_, RAKO_STATUS_FAILED);
    EXPECT_EQ(notes_.Count(RAKO_CB_DISCONNECTED), 0u) << "an asked-for close is no loss";
}

INSTANTIATE_TEST_SUITE_P(Table, SendInProgress, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "uninit" : "close"); });

}  // namespace
}  // namespace rako::test
