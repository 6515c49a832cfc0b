// The raw path and the host-side queues.
#include <cstring>

#include "client/registry.h"
#include "ide_fixture.h"
#include "protocol/wire.h"

namespace rako::test {
namespace {

class HostQueuesTest : public IdeTest {
  protected:
    void SetUp() override {
        IdeTest::SetUp();
        ASSERT_EQ(Open(), RAKO_STATUS_SUCCESS);
        client_ = Registry::Instance().At(handle_);
        ASSERT_TRUE(client_);
    }
    void Put(CDr3MsgQueue& q, const Bytes& b) {
        DRWIRE_MSG m;
        std::memcpy(&m, b.data(), b.size());
        ASSERT_EQ(q.Put(m), RAKO_STATUS_SUCCESS);
    }
    static Bytes BuildLine(const std::string& text, uint32_t claimed_len) {
        return notification(PRJ_BUILD_OUTPUT, concat({u32le(claimed_len), u32le(0), Bytes(text.begin(), text.end())}));
    }
    std::shared_ptr<CDr3Client> client_;
};

TEST_F(HostQueuesTest, TxRxRawReturnsTheWholeResponse) {
    auto m = raw_message(GEN_GET_VERSION);
    ASSERT_EQ(RAKO_TxRxRaw(handle_, m.get()), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(bytes_of(*m), response(GEN_GET_VERSION, 0, u32le(207)));
    EXPECT_EQ(RAKO_TxRxRaw(handle_, nullptr), RAKO_STATUS_INVALID_PARAM);
}

TEST_F(HostQueuesTest, TxRxRawRefusesAHeaderTheBufferCannotHold) {
    auto m = raw_message(GEN_UI_LOCK);
    m->nTotalLen = DRWIRE_MAX_MSG + 1;
    EXPECT_EQ(RAKO_TxRxRaw(handle_, m.get()), RAKO_STATUS_INVALID_PARAM);
    EXPECT_TRUE(ide_.Received().empty());
}

TEST_F(HostQueuesTest, TxRxRawDoesNotExamineTheAnswer) {
    Script s;
    s.status = DR_STATUS_FAILED;
    ide_.On(GEN_HIDE, s);
    auto m = raw_message(GEN_HIDE);
    EXPECT_EQ(RAKO_TxRxRaw(handle_, m.get()), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(wire::status_word(*m), uint32_t(DR_STATUS_FAILED));
}

TEST_F(HostQueuesTest, AsyncQueueArgumentsAreChecked) {
    auto m = std::make_unique<DRWIRE_MSG>();
    EXPECT_EQ(RAKO_ReadAsyncQ(handle_, 3, m.get(), 0), RAKO_STATUS_INVALID_PARAM);
    EXPECT_EQ(RAKO_ReadAsyncQ(handle_, -1, m.get(), 0), RAKO_STATUS_INVALID_PARAM);
    EXPECT_EQ(RAKO_ReadAsyncQ(handle_, 0, nullptr, 0), RAKO_STATUS_INVALID_PARAM);
    EXPECT_EQ(RAKO_FlushAsyncQ(handle_, 3), RAKO_STATUS_INVALID_PARAM);
    EXPECT_EQ(RAKO_ReadAsyncQ(handle_, 0, m.get(), 0), RAKO_STATUS_TIMEOUT);
}

TEST_F(HostQueuesTest, FlushEmptiesOnlyThatQueue) {
    ASSERT_TRUE(ide_.Push(notification(VNT_MESSAGE, {1})));
    auto m = std::make_unique<DRWIRE_MSG>();
    ASSERT_TRUE(eventually([&] { return client_->AsyncQueue(2).Count() == 1; }));
    EXPECT_EQ(RAKO_FlushAsyncQ(handle_, 1), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(RAKO_ReadAsyncQ(handle_, 1, m.get(), 0), RAKO_STATUS_TIMEOUT);
    EXPECT_EQ(RAKO_ReadAsyncQ(handle_, 2, m.get(), 0), RAKO_STATUS_SUCCESS);
}

TEST_F(HostQueuesTest, BuildQueueYieldsTheTextBoundedByItsLength) {
    char text[RAKO_TEXT_BUFFER_MIN];
    EXPECT_EQ(RAKO_ReadBuildQ(handle_, text, 0), RAKO_STATUS_TIMEOUT) << "time-out 0 on an empty queue";
    EXPECT_EQ(RAKO_ReadBuildQ(handle_, nullptr, 0), RAKO_STATUS_INVALID_PARAM);

    Put(client_->BuildQueue(), BuildLine("compiling main.c...", 19));
    ASSERT_EQ(RAKO_ReadBuildQ(handle_, text, 0), RAKO_STATUS_SUCCESS);
    EXPECT_STREQ(text, "compiling main.c...");

    // A length word larger than the data: only what the message holds.
    Put(client_->BuildQueue(), BuildLine("abc", 900));
    ASSERT_EQ(RAKO_ReadBuildQ(handle_, text, 0), RAKO_STATUS_SUCCESS);
    EXPECT_STREQ(text, "abc");

    Put(client_->BuildQueue(), BuildLine("x", 1024));
    EXPECT_EQ(RAKO_ReadBuildQ(handle_, text, 0), RAKO_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(RAKO_ReadBuildQ(handle_, text, 0), RAKO_STATUS_TIMEOUT) << "the oversize message is gone";
}

// One row of the mapping: a command word, the status the read returns and the value kind has
// afterwards.
struct PBarCase {
    uint32_t word;
    int32_t result;
    int32_t kind;
};

// Test listings show the progress word, not the case's bytes.
void PrintTo(const PBarCase& c, std::ostream* os) { *os << std::hex << c.word; }

class PBarKinds : public HostQueuesTest, public ::testing::WithParamInterface<PBarCase> {};

TEST_P(PBarKinds, MapTheCommandWordToAKind) {
    Put(client_->ProgressQueue(), report_with_detail(GetParam().word, 0, "Loading"));
    int32_t kind = -7;
    char text[RAKO_TEXT_BUFFER_MIN];
    EXPECT_EQ(RAKO_ReadPBarQ(handle_, &kind, text, 0), GetParam().result);
    EXPECT_EQ(kind, GetParam().kind);
    EXPECT_STREQ(text, "Loading");
}

// The four progress commands map to 0 to 3. DBG_ENTER stands for a command word that is none of
// them.
INSTANTIATE_TEST_SUITE_P(Table, PBarKinds,
                         ::testing::Values(PBarCase{PRJ_PBAR_INIT, RAKO_STATUS_SUCCESS, 0},
                                           PBarCase{PRJ_PBAR_TEXT, RAKO_STATUS_SUCCESS, 1},
                                           PBarCase{PRJ_PBAR_SET, RAKO_STATUS_SUCCESS, 2},
                                           PBarCase{PRJ_PBAR_STOP, RAKO_STATUS_SUCCESS, 3},
                                           PBarCase{DBG_ENTER, RAKO_STATUS_FAILED, -7}));

TEST_F(HostQueuesTest, PBarReportTooShortForItsTextGivesAnEmptyText) {
    // The text would start at data offset 20: a report of 8 bytes (the item
    // prefix alone) and one that ends right after its length word.
    Put(client_->ProgressQueue(), report(PRJ_PBAR_TEXT, 0));
    Put(client_->ProgressQueue(), report(PRJ_PBAR_SET, 0, concat({u32le(40), u32le(0), u32le(7)})));
    int32_t kind = -1;
    char text[RAKO_TEXT_BUFFER_MIN] = "stale";
    EXPECT_EQ(RAKO_ReadPBarQ(handle_, &kind, text, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(kind, RAKO_PBAR_TEXT);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "stale");
    EXPECT_EQ(RAKO_ReadPBarQ(handle_, &kind, text, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(kind, RAKO_PBAR_SET);
    EXPECT_STREQ(text, "");
}

TEST_F(HostQueuesTest, PBarArgumentsAndOversizeText) {
    int32_t kind;
    char text[RAKO_TEXT_BUFFER_MIN];
    EXPECT_EQ(RAKO_ReadPBarQ(handle_, nullptr, text, 0), RAKO_STATUS_INVALID_PARAM);
    EXPECT_EQ(RAKO_ReadPBarQ(handle_, &kind, nullptr, 0), RAKO_STATUS_INVALID_PARAM);
    EXPECT_EQ(RAKO_ReadPBarQ(handle_, &kind, text, 0), RAKO_STATUS_TIMEOUT);
    Put(client_->ProgressQueue(), report_with_detail(PRJ_PBAR_TEXT, 0, std::string(1024, 'p')));
    EXPECT_EQ(RAKO_ReadPBarQ(handle_, &kind, text, 0), RAKO_STATUS_BUFFER_TOO_SMALL);
}

TEST_F(HostQueuesTest, BuildOutputBeforeAnyBuildIsEmpty) {
    uint32_t size = 0;
    ASSERT_EQ(RAKO_GetBuildOutputSize(handle_, &size), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(size, 1u);
    char buf[1] = {'x'};
    ASSERT_EQ(RAKO_GetBuildOutput(handle_, buf, 1), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(RAKO_GetBuildOutputSize(handle_, nullptr), RAKO_STATUS_INVALID_PARAM);
    EXPECT_EQ(RAKO_GetBuildOutput(handle_, nullptr, 4), RAKO_STATUS_INVALID_PARAM);
    EXPECT_EQ(RAKO_GetBuildOutput(handle_, buf, 0), RAKO_STATUS_INVALID_PARAM);
}

TEST_F(HostQueuesTest, BuildOutputNeedsRoomForTheTerminator) {
    {
        rako::LockGuard g(client_->lock());
        ASSERT_TRUE(client_->AppendBuildOutput("hello", 5));
        ASSERT_TRUE(client_->AppendBuildOutput("", 0));
    }
    uint32_t size = 0;
    ASSERT_EQ(RAKO_GetBuildOutputSize(handle_, &size), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(size, 8u);
    std::vector<char> buf(size);
    EXPECT_EQ(RAKO_GetBuildOutput(handle_, buf.data(), size - 1), RAKO_STATUS_BUFFER_TOO_SMALL);
    ASSERT_EQ(RAKO_GetBuildOutput(handle_, buf.data(), size), RAKO_STATUS_SUCCESS);
    EXPECT_STREQ(buf.data(), "hello\n\n");
}

}  // namespace
}  // namespace rako::test
