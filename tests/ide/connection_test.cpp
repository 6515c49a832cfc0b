// Opening and closing connections: the port pool, the slot table, what a
// close sends.
#include <random>

#include "ide_fixture.h"
#include "platform/platform.h"
#include "short_timeouts.h"

namespace rako::test {
namespace {

// n test IDEs on consecutive ports (the pool hands out consecutive ports).
std::vector<std::unique_ptr<TestIde>> ides_on_consecutive_ports(int n) {
    std::mt19937 rng(std::random_device{}());
    for (int attempt = 0; attempt < 50; ++attempt) {
        int base = 20000 + int(rng() % 40000);
        std::vector<std::unique_ptr<TestIde>> ides;
        for (int i = 0; i < n; ++i) {
            auto ide = std::make_unique<TestIde>(base + i);
            if (ide->Port() != base + i) break;
            ides.push_back(std::move(ide));
        }
        if (int(ides.size()) == n) return ides;
    }
    return {};
}

class PoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ides_ = ides_on_consecutive_ports(3);
        ASSERT_EQ(ides_.size(), 3u);
        base_ = ides_[0]->Port();
        ASSERT_EQ(RAKO_Init(base_, base_ + 2), RAKO_STATUS_SUCCESS);
    }
    void TearDown() override { RAKO_UnInit(); }

    int32_t OpenFromPool(int32_t& h) {
        int32_t port = 0;
        int32_t r = RAKO_OpenConnection(nullptr, &h, &port, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
        last_port_ = port;
        return r;
    }

    std::vector<std::unique_ptr<TestIde>> ides_;
    int base_ = 0;
    int32_t last_port_ = 0;
};

TEST_F(PoolTest, HandsOutTheLowestFreePortAndTakesItBackOnClose) {
    int32_t h0, h1;
    ASSERT_EQ(OpenFromPool(h0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(last_port_, base_);
    EXPECT_EQ(h0, 0);
    ASSERT_EQ(OpenFromPool(h1), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(last_port_, base_ + 1);
    EXPECT_EQ(h1, 1);
    ASSERT_EQ(RAKO_CloseConnection(h0, 0), RAKO_STATUS_SUCCESS);
    int32_t h2;
    ASSERT_EQ(OpenFromPool(h2), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(last_port_, base_) << "the closed connection's port comes back first";
    EXPECT_EQ(h2, 0) << "and the lowest empty slot";
}

TEST_F(PoolTest, FailedOpenGivesThePortBack) {
    ides_[0].reset();  // nothing listens on the first port any more
    int32_t h = 5;
    EXPECT_EQ(OpenFromPool(h), RAKO_STATUS_FAILED);
    EXPECT_EQ(h, -1);
    ides_[0] = std::make_unique<TestIde>(base_);
    ASSERT_EQ(ides_[0]->Port(), base_);
    ASSERT_EQ(OpenFromPool(h), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(last_port_, base_);
}

TEST_F(PoolTest, EmptyPoolFailsWhenNoPortIsGiven) {
    int32_t h[3];
    for (auto& x : h) ASSERT_EQ(OpenFromPool(x), RAKO_STATUS_SUCCESS);
    int32_t extra = 42;
    EXPECT_EQ(OpenFromPool(extra), RAKO_STATUS_FAILED);
}

using OpenTest = IdeTest;

TEST_F(OpenTest, EleventhConnectionFailsAndLeavesTheHandleAlone) {
    int32_t port = ide_.Port();
    for (int i = 0; i < 10; ++i) {
        int32_t h;
        ASSERT_EQ(RAKO_OpenConnection(nullptr, &h, &port, nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
                  RAKO_STATUS_SUCCESS);
        EXPECT_EQ(h, i);
    }
    int32_t h = 1234;
    EXPECT_EQ(RAKO_OpenConnection(nullptr, &h, &port, nullptr, 0, nullptr, 0, nullptr, 0, nullptr), RAKO_STATUS_FAILED);
    EXPECT_EQ(h, 1234);
}

// Each row has one reason to fail: a mode other than 0 or 1, no listener, or an IDE path that does
// not exist. The last row keeps the IDE listening, so the path alone must cause the failure.
struct BadOpen {
    const char* name;
    int32_t mode;
    const char* ide_path;
    bool listening;
};

// Test listings show the case's name, not its bytes.
void PrintTo(const BadOpen& c, std::ostream* os) { *os << c.name; }

class BadOpenTest : public IdeTest, public ::testing::WithParamInterface<BadOpen> {};

TEST_P(BadOpenTest, FailsWithHandleMinusOne) {
    const BadOpen& c = GetParam();
    if (!c.listening) ide_.Stop();
    int32_t port = ide_.Port(), h = 7;
    EXPECT_EQ(RAKO_OpenConnection(nullptr, &h, &port, c.ide_path, c.mode, nullptr, 0, nullptr, 0, nullptr),
              RAKO_STATUS_FAILED);
    EXPECT_EQ(h, -1);
    int32_t check = h;
    EXPECT_EQ(RAKO_ConnHandleFromConnName(nullptr, &check), RAKO_STATUS_FAILED);
}

INSTANTIATE_TEST_SUITE_P(Table, BadOpenTest,
                         ::testing::Values(BadOpen{"mode_2", 2, nullptr, true},
                                           BadOpen{"negative_mode", -1, nullptr, true},
                                           BadOpen{"nothing_listening", 0, nullptr, false},
                                           BadOpen{"missing_ide_path", 0, "/nonexistent/dir/ide.exe", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OpenTest, NullHandlePointerIsInvalid) {
    int32_t port = ide_.Port();
    EXPECT_EQ(RAKO_OpenConnection(nullptr, nullptr, &port, nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
              RAKO_STATUS_INVALID_PARAM);
}

TEST_F(OpenTest, CommandRightAfterOpenIsAccepted) {
    ASSERT_EQ(Open(), RAKO_STATUS_SUCCESS);
    auto m = raw_message(GEN_UI_LOCK);
    EXPECT_EQ(RAKO_TxRxRaw(handle_, m.get()), RAKO_STATUS_SUCCESS);
}

TEST_F(OpenTest, CloseWithoutTerminateSendsNothing) {
    ASSERT_EQ(Open(), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
    // Once the IDE has seen the stream end it has read all that came before.
    ASSERT_TRUE(ide_.WaitStreamsEnded(1));
    EXPECT_TRUE(ide_.Received().empty());
    int32_t h = handle_;
    EXPECT_EQ(RAKO_ConnHandleFromConnName(nullptr, &h), RAKO_STATUS_FAILED) << "the slot is empty";
}

TEST_F(OpenTest, CloseWithTerminateSendsGenExitAndDoesNotReportTheLoss) {
    ASSERT_EQ(Open(true), RAKO_STATUS_SUCCESS);
    ShortTimeouts short_timeouts;
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(RAKO_CloseConnection(handle_, 1), RAKO_STATUS_SUCCESS);
    auto spent = std::chrono::steady_clock::now() - start;
    // The quiet leave-debug step comes first.
    EXPECT_EQ(ide_.ReceivedCodes(),
              (std::vector<uint32_t>{DBG_STOP_EXECUTION, GEN_CPLX_COMPLETE, DBG_EXIT, GEN_CPLX_COMPLETE, GEN_EXIT}));
    EXPECT_GE(spent, short_timeouts.Scaled(1000)) << "a successful GEN_EXIT is followed by a grace second";
    EXPECT_EQ(notes_.Count(RAKO_CB_DISCONNECTED), 0u);
}

TEST_F(OpenTest, NamedConnectionIsFoundByName) {
    int32_t port = ide_.Port();
    ASSERT_EQ(RAKO_OpenConnection("rig-a", &handle_, &port, nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
              RAKO_STATUS_SUCCESS);
    int32_t found = -5;
    EXPECT_EQ(RAKO_ConnHandleFromConnName("rig-a/board1", &found), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(found, handle_);
}

}  // namespace
}  // namespace rako::test
