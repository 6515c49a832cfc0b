// The command exchange: what is sent, how answers are checked and copied,
// and what each failure leaves in the calling thread's error record.
#include <cstring>
#include <thread>

#include "client/client.h"
#include "commands/gen_exit.h"
#include "ide_fixture.h"
#include "protocol/wire.h"
#include "short_timeouts.h"

namespace rako::test {
namespace {

class TransactionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::sockets_start());
        client_ = std::make_unique<CDr3Client>(nullptr, 0, nullptr, false, nullptr, rako::commands::gen_exit);
        ASSERT_TRUE(client_->Created());
        ASSERT_EQ(client_->Open(0, ide_.Port(), nullptr, nullptr, 0), RAKO_STATUS_SUCCESS);
        ASSERT_TRUE(ide_.WaitClients(1));
    }

    int32_t Exec(uint32_t code, const Bytes& data, void* answer, uint32_t* len, bool raw = false, bool quiet = false) {
        rako::LockGuard g(client_->lock());
        client_->BeginCommand();
        return client_->ExecCommand(code, uint32_t(data.size()), data.empty() ? nullptr : data.data(), answer, len, raw,
                                    quiet);
    }

    struct Error {
        uint32_t command = 0, status = 0;
        std::string text;
    };
    Error LastError() {
        Error e;
        char text[1024];
        EXPECT_TRUE(client_->GetLastError(&e.command, &e.status, text, sizeof text));
        e.text = text;
        return e;
    }

    TestIde ide_;
    std::unique_ptr<CDr3Client> client_;
};

TEST_F(TransactionTest, CommandWithoutDataIs32BytesAndSucceeds) {
    EXPECT_EQ(Exec(GEN_UI_LOCK, {}, nullptr, nullptr), RAKO_STATUS_SUCCESS);
    ASSERT_TRUE(ide_.WaitReceived(1));
    Bytes sent = ide_.Received()[0];
    ASSERT_EQ(sent.size(), 32u);
    EXPECT_EQ(wire::load_u32(sent.data()), 32u);
    EXPECT_EQ(wire::load_u32(sent.data() + 4), uint32_t(GEN_UI_LOCK));
    EXPECT_EQ(wire::load_u32(sent.data() + 8), 0u);
    for (size_t i = 12; i < 28; ++i) EXPECT_EQ(sent[i], 0) << i;
    Error e = LastError();
    EXPECT_EQ(e.command, 0u);
    EXPECT_EQ(e.status, 0u);
    EXPECT_EQ(e.text, "");
}

TEST_F(TransactionTest, RequestDataIsSentAfterTheHeader) {
    Bytes data = {1, 2, 3, 4, 5};
    EXPECT_EQ(Exec(PRJ_CMD_PROGRESS, data, nullptr, nullptr), RAKO_STATUS_SUCCESS);
    ASSERT_TRUE(ide_.WaitReceived(1));
    Bytes sent = ide_.Received()[0];
    ASSERT_EQ(sent.size(), 37u);
    EXPECT_EQ(Bytes(sent.begin() + 32, sent.end()), data);
}

// One row of the failure table. The command word is separate from the issued code because the two
// can differ: in the wrong_command row DBG_STATUS is sent, but the record names the code that came
// back, DBG_STATUS + 1.
struct FailureCase {
    const char* name;
    Script script;
    int32_t result;
    uint32_t command;  // recorded command word
    uint32_t status;
    const char* text;
};

// Test listings show the case's name, not its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class TransactionFailures : public TransactionTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(TransactionFailures, RecordsTheFailure) {
    const FailureCase& c = GetParam();
    ShortTimeouts short_timeouts;  // the time-out case waits one out
    ide_.On(DBG_STATUS, c.script);
    uint32_t answer = 0, len = sizeof answer;
    EXPECT_EQ(Exec(DBG_STATUS, {}, &answer, &len), c.result);
    Error e = LastError();
    EXPECT_EQ(e.command, c.command);
    EXPECT_EQ(e.status, c.status);
    EXPECT_EQ(e.text, c.text);
}

// A null detail leaves the script's detail settings alone, while "" still turns with_detail on and
// sends an empty text. The remote_without_detail row relies on the latter to get the "No Extra
// Information" text.
Script with_status(uint32_t status, const char* detail = nullptr) {
    Script s;
    s.status = status;
    if (detail) {
        s.with_detail = true;
        s.detail = detail;
    }
    return s;
}

Script with_fault(Fault f) {
    Script s;
    s.fault = f;
    return s;
}

Script with_payload(Bytes p) {
    Script s;
    s.payload = std::move(p);
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TransactionFailures,
    ::testing::Values(FailureCase{"timeout", with_fault(Fault::NoAnswer), RAKO_STATUS_TIMEOUT, DBG_STATUS,
                                  DR_STATUS_TIMEOUT, "Timed out waiting for a response\n"},
                      FailureCase{"wrong_command", with_fault(Fault::WrongCommand), RAKO_STATUS_FAILED, DBG_STATUS + 1,
                                  DR_STATUS_UNEXPECTED_MSG, "Unexpected message type returned\n"},
                      FailureCase{"remote_with_detail", with_status(5, "0123456789"), RAKO_STATUS_COMMAND_ERROR,
                                  DBG_STATUS, 5, "0123456789\n"},
                      FailureCase{"remote_without_detail", with_status(5, ""), RAKO_STATUS_COMMAND_ERROR, DBG_STATUS, 5,
                                  "No Extra Information\n"},
                      FailureCase{"buffer_too_small", with_payload({1, 2, 3, 4, 5}), RAKO_STATUS_BUFFER_TOO_SMALL,
                                  DBG_STATUS, DR_STATUS_BUFFER_TOO_SMALL,
                                  "Return buffer passed too small for result\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransactionTest, ExactFitIsCopiedAndOneMoreByteIsRefused) {
    ide_.On(DBG_MEM_READ, with_payload({9, 8, 7, 6}));
    unsigned char answer[5] = {0, 0, 0, 0, 0x55};
    uint32_t len = 4;
    EXPECT_EQ(Exec(DBG_MEM_READ, {}, answer, &len), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(len, 4u);
    EXPECT_EQ(Bytes(answer, answer + 5), (Bytes{9, 8, 7, 6, 0x55}));

    ide_.On(DBG_MEM_READ, with_payload({1, 2, 3, 4, 5}));
    len = 4;
    EXPECT_EQ(Exec(DBG_MEM_READ, {}, answer, &len), RAKO_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(len, 4u) << "the caller's length stays as it was";
    EXPECT_EQ(answer[0], 9);
}

TEST_F(TransactionTest, RawAnswerStartsWithThePrefix) {
    ide_.On(GEN_GET_VERSION, with_payload(u32le(207)));
    unsigned char answer[12];
    uint32_t len = sizeof answer;
    EXPECT_EQ(Exec(GEN_GET_VERSION, {}, answer, &len, true), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(len, 12u);
    EXPECT_EQ(wire::load_u32(answer), uint32_t(GEN_GET_VERSION));
    EXPECT_EQ(wire::load_u32(answer + 4), 0u);
    EXPECT_EQ(wire::load_u32(answer + 8), 207u);
}

TEST_F(TransactionTest, QuietFlagKeepsRemoteDetailOut) {
    ide_.On(DBG_EXIT, with_status(DR_STATUS_NOT_DEBUGGING, "not debugging"));
    EXPECT_EQ(Exec(DBG_EXIT, {}, nullptr, nullptr, false, true), RAKO_STATUS_COMMAND_ERROR);
    Error e = LastError();
    EXPECT_EQ(e.status, 0u);
    EXPECT_EQ(e.text, "");
}

TEST_F(TransactionTest, DetailLengthBeyondTheMessageIsBounded) {
    // Length word claims 1000 characters, the message carries three.
    Bytes reply = concat({u32le(DBG_STATUS), u32le(7), u32le(0), u32le(0), u32le(1000), Bytes{'a', 'b', 'c'}});
    ide_.On(DBG_STATUS, with_fault(Fault::NoAnswer));
    uint32_t len = 4, answer;
    std::thread t([&] {
        ide_.WaitReceived(1);
        ide_.Push(notification(CMD_RESPONSE, reply));
    });
    EXPECT_EQ(Exec(DBG_STATUS, {}, &answer, &len), RAKO_STATUS_COMMAND_ERROR);
    t.join();
    EXPECT_EQ(LastError().text, "abc\n");
}

TEST_F(TransactionTest, LateResponseIsNotTakenByTheNextCommand) {
    ShortTimeouts short_timeouts;
    ide_.On(DBG_STATUS, with_fault(Fault::NoAnswer));
    uint32_t answer = 0, len = 4;
    EXPECT_EQ(Exec(DBG_STATUS, {}, &answer, &len), RAKO_STATUS_TIMEOUT);
    // The late answer arrives now, when nobody waits for it ...
    ide_.Push(response(DBG_STATUS, 0, u32le(1)));
    // The worker handles the stream in order: once the notification behind
    // it is queued, the late answer has been dealt with ...
    ASSERT_TRUE(ide_.Push(notification(VNT_MESSAGE, {7})));
    auto marker = std::make_unique<DRWIRE_MSG>();
    ASSERT_EQ(client_->AsyncQueue(1).Get(3000, *marker), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(marker->nCode, uint32_t(VNT_MESSAGE));
    // ... and the next command gets its own.
    EXPECT_EQ(Exec(GEN_UI_LOCK, {}, nullptr, nullptr), RAKO_STATUS_SUCCESS);
    ide_.On(DBG_STATUS, with_payload(u32le(0)));
    answer = 5;
    EXPECT_EQ(Exec(DBG_STATUS, {}, &answer, &len), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(answer, 0u);
}

TEST_F(TransactionTest, EachThreadReadsItsOwnError) {
    ide_.On(GEN_HIDE, with_status(3, "hide failed"));
    ide_.On(GEN_SHOW, with_status(4, "show failed"));
    auto run = [&](uint32_t code, Error& out) {
        Exec(code, {}, nullptr, nullptr);
        out = LastError();
    };
    Error a, b;
    std::thread ta(run, GEN_HIDE, std::ref(a));
    std::thread tb(run, GEN_SHOW, std::ref(b));
    ta.join();
    tb.join();
    EXPECT_EQ(a.status, 3u);
    EXPECT_EQ(a.text, "hide failed\n");
    EXPECT_EQ(b.status, 4u);
    EXPECT_EQ(b.text, "show failed\n");
}

TEST_F(TransactionTest, ErrorTextKeepsAtMost1023Characters) {
    std::string longtext(2000, 'x');
    ide_.On(GEN_HIDE, with_status(3, longtext.c_str()));
    Exec(GEN_HIDE, {}, nullptr, nullptr);
    Error e = LastError();
    EXPECT_EQ(e.text.size(), 1023u);
}

TEST_F(TransactionTest, AwaitedCodesHoldAtMostFifteen) {
    for (uint32_t i = 0; i < 16; ++i) client_->AwaitCode(DBG_BP_ENUM_START + i);
    // Awaited messages count once the command's response is in.
    ASSERT_EQ(Exec(GEN_UI_LOCK, {}, nullptr, nullptr), RAKO_STATUS_SUCCESS);
    // The 16th code (DBG_BP_ENUM_START + 15) is not awaited.
    ide_.Push(notification(DBG_BP_ENUM_START + 14, {}));
    ide_.Push(notification(DBG_BP_ENUM_START + 15, {}));
    rako::LockGuard g(client_->lock());
    ASSERT_EQ(client_->WaitCompletion(2000), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(client_->Transaction().nCode, uint32_t(DBG_BP_ENUM_START + 14));
    EXPECT_EQ(client_->WaitCompletion(100), RAKO_STATUS_TIMEOUT);
}

}  // namespace
}  // namespace rako::test
