// Bytes from the IDE that break the rules: headers the framer must refuse
// while a command waits, records shorter than they claim, and streams of
// random but well-framed messages. Nothing may be read or written outside
// the message or the host's buffer, and commands go on working.
#include <chrono>
#include <random>
#include <thread>

#include "breakpoint_request.h"
#include "commands_fixture.h"
#include "received.h"

namespace rako::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned char kGuard = 0xEE;

// A frame with any header words and exactly these data bytes.
Bytes frame(uint32_t code, const Bytes& data, uint32_t claimed_data_len) {
    return concat({header(wire::kHeaderSize + uint32_t(data.size()), code, claimed_data_len), data});
}
Bytes frame(uint32_t code, const Bytes& data) { return frame(code, data, uint32_t(data.size())); }

Bytes first_bytes(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

Script answers_with(Bytes raw) {
    Script s;
    s.fault = Fault::NoAnswer;
    s.followups.push_back({std::move(raw)});
    return s;
}

// ---- a stream the framer refuses, while a command waits -----------------

struct BrokenStream {
    const char* name;
    Bytes bytes;       // what the IDE sends instead of the answer
    bool then_closes;  // and then it closes the stream
};

void PrintTo(const BrokenStream& c, std::ostream* os) { *os << c.name; }

class BrokenStreamUnderACommand : public CommandsTest, public ::testing::WithParamInterface<BrokenStream> {};

TEST_P(BrokenStreamUnderACommand, CommandFailsAtOnceAndTheLossIsReportedOnce) {
    const BrokenStream& c = GetParam();
    ide_.On(DBG_STATUS, answers_with(c.bytes));
    std::thread closer;
    if (c.then_closes) {
        closer = std::thread([&] {
            eventually([&] { return has_received(ide_, DBG_STATUS); });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ide_.DropClient();
        });
    }
    int32_t value = 12345;
    auto start = Clock::now();
    EXPECT_EQ(RAKO_DBG_STATUS(handle_, &value), RAKO_STATUS_FAILED);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
    if (closer.joinable()) closer.join();
    EXPECT_EQ(value, 12345);
    EXPECT_EQ(GetLastError(), (LastError{DBG_STATUS, DR_STATUS_FAILED, "RAKO Internal Error\n"}));
    ASSERT_TRUE(eventually([&] { return notes_.Count(RAKO_CB_DISCONNECTED) == 1; }));
    // The close ends the worker: whatever it was still to report is in.
    ASSERT_EQ(RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(notes_.Count(RAKO_CB_DISCONNECTED), 1u);
    EXPECT_EQ(notes_.Count(RAKO_CB_ASYNC_MSG), 0u) << "nothing of the broken stream was routed";
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenStreamUnderACommand,
    ::testing::Values(BrokenStream{"total_below_header", header(31, CMD_RESPONSE, 0), false},
                      BrokenStream{"total_zero", header(0, CMD_RESPONSE, 0), false},
                      BrokenStream{"total_above_largest",
                                   concat({header(DRWIRE_MAX_MSG + 1, CMD_RESPONSE, 8), Bytes(64, 0xAB)}), false},
                      BrokenStream{"total_all_ones", header(0xFFFFFFFFu, CMD_RESPONSE, 8), false},
                      BrokenStream{"truncated_then_closed", first_bytes(response(DBG_STATUS, 0, u32le(1)), 20), true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- records shorter (or longer) than their words say --------------------

// DBG_MEM_READ answers: prefix, AMEM header (24 bytes), bytes.
Bytes mem_answer(const Bytes& bytes) { return concat({u32le(DBG_MEM_READ), u32le(0), Bytes(24, 0), bytes}); }

struct TruncatedCase {
    const char* name;
    uint32_t code;
    Script script;
    int32_t result;
    Bytes answer;  // what the host's record starts with afterwards; the rest is untouched
};

void PrintTo(const TruncatedCase& c, std::ostream* os) { *os << c.name; }

class TruncatedRecord : public CommandsTest, public ::testing::WithParamInterface<TruncatedCase> {
  protected:
    // Issues the command over a 64-byte record followed by guard bytes;
    // before holds the bytes as they were handed over.
    int32_t Issue(uint32_t code, Bytes& record, Bytes& before) {
        record.assign(64 + 64, kGuard);
        if (code == DBG_MEM_READ) {
            Bytes request = concat({Bytes(8, 0), u32le(4), Bytes(12, 0)});
            std::copy(request.begin(), request.end(), record.begin());
        }
        before = record;
        auto* r = record.data();
        switch (code) {
            case DBG_STATUS:
                return RAKO_DBG_STATUS(handle_, reinterpret_cast<int32_t*>(r));
            case DBG_MEM_READ:
                return RAKO_DBG_MEM_READ(handle_, reinterpret_cast<AMEM*>(r), 64);
            case DBG_CREATE_BP: {
                BreakpointRequest p = exec_breakpoint("main", 0);
                uint32_t len = 64;
                return RAKO_DBG_CREATE_BP(handle_, &p.record, p.length, reinterpret_cast<BKRSP*>(r), &len);
            }
        }
        ADD_FAILURE() << "no way to issue " << code;
        return -1;
    }
};

TEST_P(TruncatedRecord, StaysInsideTheMessageAndTheBuffer) {
    const TruncatedCase& c = GetParam();
    ide_.On(c.code, c.script);
    Bytes record, before;
    EXPECT_EQ(Issue(c.code, record, before), c.result);
    EXPECT_EQ(Bytes(record.begin(), record.begin() + c.answer.size()), c.answer);
    for (size_t i = c.answer.size(); i < record.size(); ++i) ASSERT_EQ(record[i], before[i]) << "byte " << i;
    // The connection is unharmed.
    EXPECT_EQ(RAKO_GEN_UI_LOCK(handle_), RAKO_STATUS_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TruncatedRecord,
    ::testing::Values(
        // Two data bytes: no command word, so not this command's answer.
        TruncatedCase{"response_without_prefix",
                      DBG_STATUS,
                      answers_with(frame(CMD_RESPONSE, {0x04, 0x20})),
                      RAKO_STATUS_FAILED,
                      {}},
        // The data length word claims the largest message; 28 bytes came.
        TruncatedCase{"data_length_beyond_the_message", DBG_MEM_READ,
                      answers_with(frame(CMD_RESPONSE, mem_answer({1, 2, 3, 4}), DRWIRE_MAX_DATA)), RAKO_STATUS_SUCCESS,
                      concat({Bytes(24, 0), {1, 2, 3, 4}})},
        // The data length word stops short of what the frame carries.
        TruncatedCase{"data_length_short_of_the_message", DBG_MEM_READ,
                      answers_with(frame(CMD_RESPONSE, mem_answer(Bytes(30, 9)), 8 + 24 + 2)), RAKO_STATUS_SUCCESS,
                      concat({Bytes(24, 0), {9, 9}})},
        // The breakpoint's completion carries 6 bytes of its record.
        TruncatedCase{"breakpoint_record_cut", DBG_CREATE_BP,
                      followed_by({notification(DBG_CHANGE_BP, concat({u32le(DBG_CHANGE_BP),
                                                                       u32le(DR_STATUS_BP_CREATED), counting(6)}))}),
                      RAKO_STATUS_SUCCESS, counting(6)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TruncatedRecord, BuildOutputLengthBeyondItsTextIsBounded) {
    ide_.On(PRJ_BUILD,
            followed_by({project_data(PRJ_BUILD_OUTPUT, 0xFFFFFFF0u, 0, "abc"), build_complete(BUILD_COMPLETE_OK)}));
    EXPECT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    char text[16];
    ASSERT_EQ(RAKO_GetBuildOutput(handle_, text, sizeof text), RAKO_STATUS_SUCCESS);
    EXPECT_STREQ(text, "abc\n");
}

TEST_F(TruncatedRecord, MessageBoxDetailLengthBeyondItsTextIsBounded) {
    Bytes box = notification(ASYNC_MSG, concat({u32le(DR_MSGBOX_MSG), u32le(DR_STATUS_INFO), u32le(0), u32le(0),
                                                u32le(5000), Bytes{'h', 'e', 'y'}}));
    ide_.On(DBG_ENUMERATE_BP,
            followed_by({box, notification(DBG_BP_ENUM_START, {}), notification(DBG_BP_ENUM_END, {})}));
    std::vector<BKRSP> slots(2);
    int32_t index[2], count = 2;
    EXPECT_EQ(RAKO_DBG_ENUMERATE_BP(handle_, slots.data(), index, &count), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(GetLastError().text, "hey\n");
}

// ---- random, well-framed messages -----------------------------------------

// Codes a random frame takes: every routed kind, responses, and anything.
constexpr uint32_t kInterestingCodes[] = {CMD_RESPONSE,       ASYNC_MSG,     DBG_CHANGE_BP,     PRJ_BUILD_OUTPUT,
                                          PRJ_BUILD_COMPLETE, DBG_CALLBACK,  DBG_BP_ENUM_START, DBG_BP_ENUMERATED,
                                          DBG_BP_ENUM_END,    PRJ_PBAR_TEXT, VNT_MESSAGE,       VNT_INCOMPATIBLE};

Bytes random_frames(std::mt19937& rng, int n) {
    Bytes out;
    for (int i = 0; i < n; ++i) {
        uint32_t data_len = rng() % 8 == 0 ? rng() % (DRWIRE_MAX_DATA + 1) : rng() % 64;
        uint32_t code = rng() % 4 == 0 ? uint32_t(rng()) : kInterestingCodes[rng() % std::size(kInterestingCodes)];
        uint32_t claimed = rng() % 3 == 0 ? uint32_t(rng()) : data_len;
        Bytes data(data_len);
        for (auto& b : data) b = uint8_t(rng());
        // Command words that name an awaited kind now and then.
        if (data_len >= 4 && rng() % 2) {
            const uint32_t word = kInterestingCodes[rng() % std::size(kInterestingCodes)];
            std::copy_n(u32le(rng() % 3 ? word : uint32_t(DR_MSGBOX_MSG)).begin(), 4, data.begin());
        }
        Bytes f = frame(code, data, claimed);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

class RandomFrames : public CommandsTest {
  protected:
    Bytes LastSeen() {
        std::lock_guard<std::mutex> g(notes_.mu);
        return notes_.seen.empty() ? Bytes{} : notes_.seen.back().second;
    }
};

TEST_F(RandomFrames, UnderAnEnumerationStayInsideTheSlots) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        // Fewer frames than the completion queue holds, so the end is never dropped.
        const Bytes marker = notification(VNT_MESSAGE, u32le(seed));
        ide_.On(DBG_ENUMERATE_BP, followed_by({random_frames(rng, 150), notification(DBG_BP_ENUM_END, {}), marker}));
        constexpr int kSlots = 3;
        std::vector<unsigned char> slots((kSlots + 1) * RAKO_BKRSP_SLOT, kGuard);
        int32_t index[kSlots + 1] = {-1, -1, -1, -1}, count = kSlots;
        int32_t r = RAKO_DBG_ENUMERATE_BP(handle_, reinterpret_cast<BKRSP*>(slots.data()), index, &count);
        EXPECT_NE(r, RAKO_STATUS_TIMEOUT) << "seed " << seed;
        for (size_t i = kSlots * RAKO_BKRSP_SLOT; i < slots.size(); ++i)
            ASSERT_EQ(slots[i], kGuard) << "seed " << seed << " byte " << i;
        EXPECT_EQ(index[kSlots], -1) << "seed " << seed;
        if (r == RAKO_STATUS_SUCCESS) {
            EXPECT_LT(count, kSlots) << "seed " << seed;
        }
        // A random end may have finished the list early: let the rest pass.
        ASSERT_TRUE(eventually([&] { return LastSeen() == marker; })) << "seed " << seed;
        ASSERT_EQ(RAKO_GEN_UI_LOCK(handle_), RAKO_STATUS_SUCCESS) << "seed " << seed;
    }
    EXPECT_EQ(notes_.Count(RAKO_CB_DISCONNECTED), 0u);
}

TEST_F(RandomFrames, WhileNobodyWaitsAreRoutedOrDroppedAndCommandsGoOn) {
    std::mt19937 rng(2024);
    ASSERT_TRUE(ide_.Push(random_frames(rng, 5000)));
    const Bytes marker = notification(VNT_MESSAGE, {0x42});
    ASSERT_TRUE(ide_.Push(marker));
    ASSERT_TRUE(eventually([&] { return LastSeen() == marker; }));
    EXPECT_GT(notes_.Count(RAKO_CB_ASYNC_MSG), 1000u) << "the notifications among them were routed";
    uint32_t major = 0, minor = 0;
    EXPECT_EQ(RAKO_GEN_DRWIRE_VERSION(handle_, &major, &minor), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(major * 100 + minor, 207u) << "no random response was kept for later";
    EXPECT_EQ(notes_.Count(RAKO_CB_DISCONNECTED), 0u);
}

}  // namespace
}  // namespace rako::test
