// Debug data access: the record is the request, and the answer is copied
// over its start with the rest of the buffer left as it was.
#include <cstring>

#include "commands_fixture.h"

namespace rako::test {
namespace {

using rako::test::PrintTo;

using RecordCall = int32_t (*)(int32_t h, void* record, uint32_t len);

// Checks the debug calls that pass a record to the IDE and get the answer back in the same memory.
// One function type hides the different record types, so the same three tests run over seven
// commands, each with a patterned buffer in which a stray write shows. The tests cover an answer
// shorter than the record, one longer than the stated length and a zero length. Two further tests
// use real records: a memory read with its header, and a register set that gets no data back.
struct DataCase {
    const char* name;
    uint32_t code;
    RecordCall call;
};

class DataAccess : public CommandsTest, public ::testing::WithParamInterface<DataCase> {
  protected:
    // The buffer is 48 bytes longer than the length passed to the calls, so reads or writes past
    // that length can be detected.
    static constexpr size_t kBufferSize = 200;
    static constexpr uint32_t kLength = 152;

    unsigned char buffer_[kBufferSize];
    void SetUp() override {
        CommandsTest::SetUp();
        for (size_t i = 0; i < kBufferSize; ++i) buffer_[i] = uint8_t(0x80 + i);
    }
    Bytes Original(size_t from, size_t to) {
        Bytes b;
        for (size_t i = from; i < to; ++i) b.push_back(uint8_t(0x80 + i));
        return b;
    }
};

TEST_P(DataAccess, SendsLengthBytesAndCopiesTheAnswerOverTheRecord) {
    const DataCase& c = GetParam();
    Script s;
    s.payload = counting(40);
    ide_.On(c.code, s);
    ASSERT_EQ(c.call(handle_, buffer_, kLength), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(SentData(c.code), Original(0, kLength));
    EXPECT_EQ(Bytes(buffer_, buffer_ + 40), counting(40));
    EXPECT_EQ(Bytes(buffer_ + 40, buffer_ + kBufferSize), Original(40, kBufferSize));
}

TEST_P(DataAccess, AnswerLongerThanTheLengthLeavesTheRecordAsSent) {
    const DataCase& c = GetParam();
    Script s;
    s.payload = counting(kLength + 1);
    ide_.On(c.code, s);
    EXPECT_EQ(c.call(handle_, buffer_, kLength), RAKO_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(Bytes(buffer_, buffer_ + kBufferSize), Original(0, kBufferSize));
    EXPECT_EQ(GetLastError(),
              (LastError{c.code, DR_STATUS_BUFFER_TOO_SMALL, "Return buffer passed too small for result\n"}));
}

TEST_P(DataAccess, ZeroLengthIsRefusedAndSendsNothing) {
    EXPECT_EQ(GetParam().call(handle_, buffer_, 0), RAKO_STATUS_INVALID_PARAM);
    EXPECT_TRUE(ide_.Received().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataAccess,
    ::testing::Values(
        DataCase{"calc_expression", DBG_CALC_EXPRESSION,
                 [](int32_t h, void* r, uint32_t n) { return RAKO_DBG_CALC_EXPRESSION(h, static_cast<VSET*>(r), n); }},
        DataCase{"mem_read", DBG_MEM_READ,
                 [](int32_t h, void* r, uint32_t n) { return RAKO_DBG_MEM_READ(h, static_cast<AMEM*>(r), n); }},
        DataCase{"mem_write", DBG_MEM_WRITE,
                 [](int32_t h, void* r, uint32_t n) { return RAKO_DBG_MEM_WRITE(h, static_cast<AMEM*>(r), n); }},
        DataCase{"vtr_get", DBG_VTR_GET,
                 [](int32_t h, void* r, uint32_t n) { return RAKO_DBG_VTR_GET(h, static_cast<VSET*>(r), n); }},
        DataCase{"vtr_set", DBG_VTR_SET,
                 [](int32_t h, void* r, uint32_t n) { return RAKO_DBG_VTR_SET(h, static_cast<VSET*>(r), n); }},
        DataCase{"serial_get", DBG_SERIAL_GET,
                 [](int32_t h, void* r, uint32_t n) { return RAKO_DBG_SERIAL_GET(h, static_cast<SERIO*>(r), n); }},
        DataCase{"serial_put", DBG_SERIAL_PUT,
                 [](int32_t h, void* r, uint32_t n) { return RAKO_DBG_SERIAL_PUT(h, static_cast<SERIO*>(r), n); }}),
    [](const auto& info) { return std::string(info.param.name); });

using DebugDataTest = CommandsTest;

TEST_F(DebugDataTest, MemoryReadOf128BytesFillsTheDataBehindTheHeader) {
    unsigned char buffer[152] = {};
    AMEM* m = reinterpret_cast<AMEM*>(buffer);
    m->nAddr = 0x20000000;
    m->nBytes = 128;
    Script s;
    Bytes answer(24, 0);
    std::memcpy(answer.data(), buffer, 24);
    s.payload = concat({answer, counting(128)});
    ide_.On(DBG_MEM_READ, s);
    ASSERT_EQ(RAKO_DBG_MEM_READ(handle_, m, sizeof buffer), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(Bytes(m->aBytes, m->aBytes + 128), counting(128));
    EXPECT_EQ(m->nErr, 0u);
}

TEST_F(DebugDataTest, RegisterSetWithoutAnswerLeavesTheRecordUnchanged) {
    VSET v{};
    v.val.vType = VTT_uint;
    v.val.value.u32 = 42;
    v.str.nLen = 3;
    std::memcpy(v.str.szStr, "R12", 4);
    VSET before = v;
    ASSERT_EQ(RAKO_DBG_VTR_SET(handle_, &v, 17 + 3), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(std::memcmp(&v, &before, sizeof v), 0);
    EXPECT_EQ(SentData(DBG_VTR_SET),
              Bytes(reinterpret_cast<unsigned char*>(&before), reinterpret_cast<unsigned char*>(&before) + 20));
}

}  // namespace
}  // namespace rako::test
