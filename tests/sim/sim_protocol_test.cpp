// The program as the library meets it: start-up, version, exit, several
// clients one after another, and malformed input.
#include <gtest/gtest.h>

#include <random>

#include "sim_harness.h"

namespace rako::simtest {
namespace {

// Starts the simulator as a process of its own and talks to it over a socket. The tests wait for
// Ready before they connect a SimClient; Command then sends a request and returns its response,
// while Until waits for a message that comes later. A response names its command, then gives a
// status and either data or a detail text. Tests that send bad input finish with a version request
// or go on with the same client, to show that the server still works.
TEST(SimProtocol, StartsWithOnlyModeAndPortAndAnswersVersion207) {
    SimProcess sim(std::vector<std::string>{});
    ASSERT_TRUE(sim.Ready());
    EXPECT_LT(sim.ReadyAfter().count(), 10000);
    SimClient c(sim.Port());
    Msg r = c.Command(GEN_GET_VERSION);
    EXPECT_EQ(r.Word(), uint32_t(GEN_GET_VERSION));
    EXPECT_EQ(r.Status(), 0u);
    EXPECT_EQ(r.U32(8), 207u);
    // Three 32-bit words make the 12 bytes, the version being the last, at offset 8.
    EXPECT_EQ(r.data.size(), 12u);
}

TEST(SimProtocol, ServesTheNextClientWhenOneGoes) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    for (int i = 0; i < 3; ++i) {
        SimClient c(sim.Port());
        // No client unlocks before it goes, so a lock left by one must not refuse the next.
        EXPECT_EQ(c.Command(GEN_UI_LOCK).Status(), 0u) << "client " << i;
    }
}

TEST(SimProtocol, ExitAnswersThenEnds) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    Msg r = c.Command(GEN_EXIT);
    EXPECT_EQ(r.Word(), uint32_t(GEN_EXIT));
    EXPECT_EQ(r.Status(), 0u);
    EXPECT_EQ(sim.WaitExit(3000), std::optional<int>(0));
}

TEST(SimProtocol, UnknownCommandIsNotSupported) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    // CMD_RESPONSE is the code of the answers themselves and is refused as a request like any
    // unknown one.
    for (uint32_t code : {0x201Bu, 0x7777u, uint32_t(CMD_RESPONSE), uint32_t(PRJ_BUILD_OUTPUT)}) {
        Msg r = c.Command(code);
        EXPECT_EQ(r.Word(), code);
        EXPECT_EQ(r.Status(), uint32_t(DR_STATUS_NOT_SUPPORTED)) << std::hex << code;
        EXPECT_FALSE(r.Detail().empty());
    }
}

TEST(SimProtocol, RecordTooShortFailsWithDetail) {
    struct Case {
        uint32_t code;
        size_t bytes;
    };
    const Case cases[] = {{PRJ_LOAD, 4},       {PRJ_ADD_FILE, 8}, {PRJ_GET_OPTITEM, 20}, {DBG_MEM_READ, 23},
                          {DBG_CREATE_BP, 12}, {DBG_WAKE, 43},    {DBG_SERIAL_PUT, 7}};
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    // One connection serves all the cases, so a short record must fail alone and leave the stream
    // in step.
    for (const auto& k : cases) {
        Msg r = c.Command(k.code, Bytes(k.bytes, 0));
        EXPECT_EQ(r.Word(), k.code);
        EXPECT_EQ(r.Status(), uint32_t(DR_STATUS_FAILED)) << std::hex << k.code;
        EXPECT_NE(r.Detail().find("too short"), std::string::npos) << r.Detail();
    }
}

TEST(SimProtocol, BadTotalLengthClosesTheStreamAndTheServerGoesOn) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    // The fixed part of a message is 12 + 20 = 32 bytes, so a total of 8 cannot hold it; 32801 is
    // refused at the other end, as too long.
    for (uint32_t total : {8u, 32801u}) {
        SimClient bad(sim.Port());
        bad.SendRaw(cat({u32le(total), u32le(GEN_GET_VERSION), u32le(0), Bytes(20, 0)}));
        EXPECT_TRUE(bad.ClosedByServer()) << total;
    }
    SimClient good(sim.Port());
    EXPECT_EQ(good.Command(GEN_GET_VERSION).U32(8), 207u);
}

// A header whose data length claims more than the message holds, and
// records whose inner lengths point past their end, are read only as far
// as the message goes.
TEST(SimProtocol, LyingLengthsInsideMessagesAreBounded) {
    SimProcess sim({"--pace-ms=0", "--project=" + example_project()});
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    // The total is true, 32 + 8 = 40, but the data length claims 30000 where 8 bytes follow. The
    // stream stays in step, so this gets an answer instead of a closed connection.
    c.SendRaw(cat({u32le(40), u32le(PRJ_ENUM_FILES), u32le(30000), Bytes(20, 0), u32le(1000), u32le(0x41414141)}));
    auto r = c.Until(CMD_RESPONSE);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Status(), uint32_t(DR_STATUS_FAILED));
    // The second word claims 500 bytes of text where only 4 follow.
    Bytes option = cat({u32le(OPT_CDEF), u32le(500), u32le(0), u32le(0), u32le(0), Bytes(4, 0)});
    EXPECT_EQ(c.Command(PRJ_GET_OPTITEM, option).Status(), uint32_t(DR_STATUS_FAILED));
    EXPECT_EQ(c.Command(GEN_GET_VERSION).U32(8), 207u);
}

// Random records for every command code: each is answered by exactly one
// CMD_RESPONSE for that command, and the server lives on.
TEST(SimProtocol, RandomRecordsGetOneResponseEach) {
    SimProcess sim({"--pace-ms=0", "--run-ms=1", "--project=" + example_project()});
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    // A fixed seed gives the same records on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<uint32_t> codes;
    for (uint32_t code = 0; code <= 0x0C; ++code) codes.push_back(code);
    for (uint32_t code = 0x1000; code <= 0x1013; ++code) codes.push_back(code);
    for (uint32_t code = 0x2000; code <= 0x2020; ++code) codes.push_back(code);
    // These codes are skipped, since they would end the program or take away the project or debug
    // session that the other commands work on.
    const uint32_t keep[] = {GEN_EXIT, PRJ_CLOSE, PRJ_LOAD, DBG_EXIT};
    // Build first, then enter debugging, so that the random commands meet a program and a running
    // session.
    c.Command(PRJ_BUILD);
    ASSERT_TRUE(c.Until(PRJ_BUILD_COMPLETE));
    c.Command(DBG_ENTER);
    ASSERT_TRUE(c.Until(DBG_ENTER));
    for (int round = 0; round < 4; ++round) {
        for (uint32_t code : codes) {
            if (std::find(std::begin(keep), std::end(keep), code) != std::end(keep)) continue;
            Bytes data(random() % 80);
            // About a quarter of the bytes are 0xFF and the rest 0 to 7, which mixes huge lengths
            // with small, believable values.
            for (auto& b : data) b = uint8_t(random() % 4 == 0 ? 0xFF : random() % 8);
            Msg r = c.Command(code, data);
            // The word also shows up a surplus response: it would be taken for the next command's
            // answer and name the wrong code.
            ASSERT_EQ(r.Word(), code) << "round " << round << " code " << std::hex << code;
        }
    }
    EXPECT_EQ(c.Command(GEN_GET_VERSION).U32(8), 207u);
}

}  // namespace
}  // namespace rako::simtest
