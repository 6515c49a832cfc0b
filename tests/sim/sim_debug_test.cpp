// The debug target as a client sees it: entering, breakpoints that stop a
// running program, steps, memory, expressions, registers and serial output.
#include <gtest/gtest.h>

#include "sim_harness.h"

namespace rako::simtest {
namespace {

// BPREASON behind the item prefix of an asynchronous DBG_STOP_EXECUTION.
struct Stop {
    // Reason of the stop, compared with the STOPREASON_ values.
    uint32_t reason;
    // Where the program halted, and for an access breakpoint the data address that was touched.
    uint64_t pc, address;
    // Number and tick of the breakpoint that was hit; the tick equals the one reported when it was
    // created.
    uint32_t number, tick;
};

Stop stop_of(const Msg& m) { return {m.U32(8 + 12), m.U64(8 + 16), m.U64(8 + 24), m.U32(8 + 32), m.U32(8 + 36)}; }

class SimDebug : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.Ready());
        path_ = example_project();
        Bytes d = cat({u32le(uint32_t(path_.size() + 1)), u32le(0), text0(path_)});
        c_.Command(PRJ_LOAD, d);
        ASSERT_TRUE(c_.Until(PRJ_LOAD));
    }
    void GetBuild() {
        c_.Command(PRJ_BUILD);
        auto done = c_.Until(PRJ_BUILD_COMPLETE);
        ASSERT_TRUE(done);
        ASSERT_EQ(done->U32(4), uint32_t(BUILD_COMPLETE_OK));
    }
    void Enter() {
        GetBuild();
        c_.Command(DBG_ENTER);
        auto done = c_.Until(DBG_ENTER);
        ASSERT_TRUE(done);
        ASSERT_EQ(done->Status(), 0u) << done->Detail();
    }
    // The BKRSP of a created breakpoint.
    Msg CreateBp(uint32_t type, const std::string& expr) {
        EXPECT_EQ(c_.Command(DBG_CREATE_BP, bkparm(type, expr)).Status(), 0u);
        auto done = c_.Until(DBG_CHANGE_BP);
        return done ? *done : Msg{};
    }
    Msg Calc(const std::string& expr) { return c_.Command(DBG_CALC_EXPRESSION, vset(expr)); }
    uint64_t AddressOf(const std::string& symbol) { return Calc("&" + symbol).U64(8 + 4); }
    Stop RunToStop() {
        EXPECT_EQ(c_.Command(DBG_START_EXECUTION).Status(), 0u);
        auto started = c_.Until(DBG_START_EXECUTION);
        EXPECT_TRUE(started && started->code == ASYNC_MSG && started->Status() == 0u);
        auto stopped = c_.Until(DBG_STOP_EXECUTION);
        EXPECT_TRUE(stopped);
        return stopped ? stop_of(*stopped) : Stop{};
    }

    SimProcess sim_;
    SimClient c_{sim_.Port()};
    std::string path_;
};

TEST_F(SimDebug, EnterNeedsABuildAndReportsWhy) {
    EXPECT_EQ(c_.Command(DBG_ENTER).Status(), 0u);
    std::vector<Msg> before;
    auto done = c_.Until(DBG_ENTER, 3000, &before);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->Status(), uint32_t(DR_STATUS_FAILED));
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].Word(), uint32_t(DR_MSGBOX_MSG));
    EXPECT_NE(before[0].Detail().find("Build the project first"), std::string::npos) << before[0].Detail();
}

TEST_F(SimDebug, EnterOnHardwareReportsNoConnection) {
    GetBuild();
    EXPECT_EQ(c_.Command(PRJ_SET_DEBUG_TARGET, Bytes(44, 0)).Status(), 0u);
    EXPECT_EQ(c_.Command(PRJ_GET_DEBUG_TARGET).U32(8), 0u);
    c_.Command(DBG_ENTER);
    std::vector<Msg> before;
    auto done = c_.Until(DBG_ENTER, 3000, &before);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->Status(), uint32_t(DR_STATUS_NO_TARGET));
    ASSERT_EQ(before.size(), 1u);
    EXPECT_NE(before[0].Detail().find("not connected"), std::string::npos);
}

// As with a target: load, download, verification, reset and the halt at
// main are reported before the entry completes.
TEST_F(SimDebug, EnterShowsLoadingProgressThenCompletes) {
    GetBuild();
    Msg r = c_.Command(DBG_ENTER);
    EXPECT_EQ(r.Status(), 0u);
    std::vector<Msg> seen;
    auto done = c_.Until(DBG_ENTER, 3000, &seen);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->code, uint32_t(ASYNC_MSG));
    EXPECT_EQ(done->Status(), 0u);
    std::vector<Msg> reports;
    for (const auto& s : seen) {
        if (s.code == ASYNC_MSG) reports.push_back(s);
    }
    std::vector<uint32_t> kinds;
    for (const auto& s : reports) kinds.push_back(s.Word());
    ASSERT_GE(kinds.size(), 8u);
    EXPECT_EQ(kinds[0], uint32_t(PRJ_PBAR_INIT));
    EXPECT_EQ(kinds[1], uint32_t(PRJ_PBAR_TEXT));
    EXPECT_NE(reports[1].Detail().find("blinky.elf"), std::string::npos);
    std::vector<uint32_t> tail(kinds.end() - 6, kinds.end());
    EXPECT_EQ(tail, (std::vector<uint32_t>{PRJ_FLASH_DOWNLOAD, PRJ_PBAR_TEXT, PRJ_PBAR_STOP, DBG_VERIFY_CODE, DBG_RESET,
                                           DBG_STOP_EXECUTION}));
    EXPECT_EQ(reports[reports.size() - 7].U32(8), 100u) << "the download's last step";
    uint32_t main_at = Calc("main").U32(8 + 4);
    EXPECT_EQ(stop_of(reports.back()).pc, main_at) << "halted at main";
    EXPECT_EQ(stop_of(reports[reports.size() - 2]).pc, uint64_t(Calc("Reset_Handler").U32(8 + 4)))
        << "reset to the entry";
    EXPECT_EQ(c_.Command(DBG_STATUS).U32(8), 0u) << "stopped at main after loading";
    EXPECT_EQ(Calc("PC").U32(8 + 4), main_at);
}

TEST_F(SimDebug, BreakpointStopsTheRunningProgram) {
    Enter();
    Msg created = CreateBp(BRKTYPE_EXEC, "main.c:23");
    ASSERT_EQ(created.Status(), uint32_t(DR_STATUS_BP_CREATED));
    uint32_t tick = created.U32(8 + 12);
    uint64_t bp_address = created.U64(8 + 16);
    EXPECT_EQ(created.U32(8 + 8), 1u) << "enabled";
    for (int pass = 1; pass <= 2; ++pass) {
        Stop s = RunToStop();
        EXPECT_EQ(s.reason, uint32_t(STOPREASON_EXEC));
        EXPECT_EQ(s.pc, bp_address);
        EXPECT_EQ(s.tick, tick);
        EXPECT_EQ(s.number, 0u);
        // Line 23 is "blinks++": it has run pass - 1 times.
        EXPECT_EQ(Calc("blinks").U32(8 + 4), uint32_t(pass - 1));
    }
    EXPECT_EQ(CreateBp(BRKTYPE_EXEC, "main.c:23").Status(), uint32_t(DR_STATUS_BP_REDEFINED));
    c_.Command(DBG_CHANGE_BP, cat({u32le(CHG_DISABLEBP), u32le(tick), Bytes(32, 0)}));
    auto disabled = c_.Until(DBG_CHANGE_BP);
    ASSERT_TRUE(disabled);
    EXPECT_EQ(disabled->Status(), uint32_t(DR_STATUS_BP_DISABLED));
    EXPECT_EQ(c_.Command(DBG_CHANGE_BP, cat({u32le(CHG_KILLBP), u32le(999), Bytes(32, 0)})).Status(),
              uint32_t(DR_STATUS_BP_NOTFOUND));
}

TEST_F(SimDebug, WriteBreakpointReportsTheAccess) {
    Enter();
    Msg created = CreateBp(BRKTYPE_WRITE, "toggles");
    ASSERT_EQ(created.Status(), uint32_t(DR_STATUS_BP_CREATED));
    Stop s = RunToStop();
    EXPECT_EQ(s.reason, uint32_t(STOPREASON_HIT_WRITE));
    EXPECT_EQ(s.address, AddressOf("toggles"));
    EXPECT_EQ(s.tick, created.U32(8 + 12));
}

TEST_F(SimDebug, BadBreakpointsAreRefusedInTheCompletion) {
    Enter();
    struct Case {
        uint32_t type;
        const char* expr;
        uint32_t status;
    };
    const Case cases[] = {{BRKTYPE_EXEC, "main.c:2", DR_STATUS_BP_BADADDRESS},
                          {BRKTYPE_EXEC, "no_such_symbol", DR_STATUS_BP_BADADDRESS},
                          {BRKTYPE_READ, "0x90000000", DR_STATUS_BP_BADADDRESS},
                          {BRKTYPE_COMPLEX, "main", DR_STATUS_BP_NOTSUPPORTED}};
    for (const auto& k : cases) {
        Msg done = CreateBp(k.type, k.expr);
        EXPECT_EQ(done.Status(), k.status) << k.expr;
        EXPECT_FALSE(done.Detail().empty()) << k.expr;
    }
}

TEST_F(SimDebug, StepsMoveByALineAndIntoCalls) {
    Enter();
    uint64_t start = Calc("PC").U32(8 + 4);
    EXPECT_EQ(c_.Command(DBG_STEP_INTO).Status(), 0u);  // main's first line calls led_init
    auto stopped = c_.Until(DBG_STOP_EXECUTION);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stop_of(*stopped).pc, uint64_t(Calc("led_init").U32(8 + 4)));
    c_.Command(DBG_ENUM_STACK, Bytes(32, 0));
    std::vector<Msg> frames;
    while (auto m = c_.Next()) {
        if (m->code == DBG_ENUM_STACK_ENU) frames.push_back(*m);
        if (m->code == DBG_ENUM_STACK_END) break;
    }
    ASSERT_EQ(frames.size(), 3u) << "led_init, main, Reset_Handler";
    EXPECT_STREQ(reinterpret_cast<const char*>(frames[1].data.data()) + 8 + 20, "main");
    EXPECT_GT(frames[0].U64(8 + 12), start) << "returns behind the call";
    EXPECT_EQ(c_.Command(DBG_STEP_OUT).Status(), 0u);
    stopped = c_.Until(DBG_STOP_EXECUTION);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stop_of(*stopped).pc, frames[0].U64(8 + 12) + 0) << "next line of main";
}

TEST_F(SimDebug, MemoryInsideAndOutsideTheRegions) {
    Enter();
    uint64_t blinks = AddressOf("blinks");
    Msg w = c_.Command(DBG_MEM_WRITE, amem(blinks, 4, u32le(41)));
    EXPECT_EQ(w.U32(8 + 20), 0u) << "nErr";
    EXPECT_EQ(Calc("blinks + 1").U32(8 + 4), 42u);
    Msg r = c_.Command(DBG_MEM_READ, cat({amem(blinks, 4), Bytes(4, 0)}));
    EXPECT_EQ(r.U32(8 + 20), 0u);
    EXPECT_EQ(r.U32(8 + 24), 41u);
    struct Case {
        uint32_t command;
        uint64_t address;
        uint32_t n;
        uint64_t fails_at;
    };
    const Case cases[] = {{DBG_MEM_READ, 0x30000000, 16, 0x30000000},
                          {DBG_MEM_READ, 0x20007FF8, 16, 0x20008000},
                          {DBG_MEM_WRITE, 0x00000100, 4, 0x00000100}};
    for (const auto& k : cases) {
        Bytes data(k.n, 0xAB);
        Msg m = c_.Command(k.command, amem(k.address, k.n, k.command == DBG_MEM_WRITE ? data : Bytes(k.n, 0)));
        EXPECT_EQ(m.Status(), 0u);
        EXPECT_EQ(m.U32(8 + 20), 1u) << std::hex << k.address;
        EXPECT_EQ(m.U64(8 + 12), k.fails_at) << std::hex << k.address;
    }
}

TEST_F(SimDebug, ExpressionsAndRegisters) {
    Enter();
    struct Case {
        const char* expr;
        uint32_t status;
        uint32_t vtt;
        uint32_t value;
    };
    const Case cases[] = {{"1 + 2 * 3", 0, VTT_int, 7},
                          {"(0x10 | 1) << 2", 0, VTT_int, 68},
                          {"-1 < 0u", 0, VTT_int, 0},
                          {"max_delay * 2", 0, VTT_int, 6},
                          {"10 / 0", DR_STATUS_FAILED, 0, 0},
                          {"nosuch + 1", DR_STATUS_NOT_FOUND, 0, 0},
                          {"(1 + 2", DR_STATUS_PARSE_ERROR, 0, 0},
                          {"XTAL / 1000", 0, VTT_uint, 12000}};
    for (const auto& k : cases) {
        Msg r = Calc(k.expr);
        EXPECT_EQ(r.Status(), k.status) << k.expr;
        if (k.status) {
            EXPECT_FALSE(r.Detail().empty());
            continue;
        }
        EXPECT_EQ(r.U32(8), k.vtt) << k.expr;
        EXPECT_EQ(r.U32(8 + 4), k.value) << k.expr;
    }
    Msg set = c_.Command(DBG_VTR_SET, cat({u32le(VTT_uint), u32le(0x55), u32le(0), sstr("PORTA")}));
    EXPECT_EQ(set.Status(), 0u);
    Msg got = c_.Command(DBG_VTR_GET, vset("PORTA"));
    EXPECT_EQ(got.U32(8), uint32_t(VTT_ulong));
    EXPECT_EQ(got.U32(8 + 4), 0x55u);
    EXPECT_EQ(c_.Command(DBG_VTR_SET, cat({u32le(VTT_uint), u32le(1), u32le(0), sstr("CLOCK")})).Status(),
              uint32_t(DR_STATUS_WRITE_PROTECTED));
}

TEST_F(SimDebug, RunningProgramPrintsOnSerialAndTalksToTheAgent) {
    Enter();
    CreateBp(BRKTYPE_EXEC, "main.c:26");  // delay(), behind printf and vnt_message
    std::vector<Msg> seen;
    c_.Command(DBG_START_EXECUTION);
    ASSERT_TRUE(c_.Until(DBG_STOP_EXECUTION, 3000, &seen));
    bool blink_message = false;
    for (const auto& m : seen) blink_message = blink_message || (m.code == VNT_MESSAGE && m.U32(4) == 5);
    EXPECT_TRUE(blink_message);
    Msg r = c_.Command(DBG_SERIAL_GET, cat({u32le(0), u32le(0), Bytes(100, 0)}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data.data()) + 16, r.U32(8 + 4)),
              "Blinky started\nblink 1\n");
    c_.Command(DBG_SERIAL_PUT, cat({u32le(1), u32le(2), Bytes{'o', 'k'}}));
    r = c_.Command(DBG_SERIAL_GET, cat({u32le(1), u32le(0), Bytes(10, 0)}));
    EXPECT_EQ(r.U32(8 + 4), 2u) << "put bytes loop back";
    EXPECT_EQ(c_.Command(DBG_SERIAL_GET, cat({u32le(9), u32le(0)})).Status(), uint32_t(DR_STATUS_OUT_OF_RANGE));
}

TEST_F(SimDebug, StopAndExitWhileRunning) {
    Enter();
    c_.Command(DBG_START_EXECUTION);
    ASSERT_TRUE(c_.Until(DBG_START_EXECUTION));
    EXPECT_EQ(c_.Command(DBG_STATUS).U32(8), 1u);
    EXPECT_EQ(c_.Command(DBG_STEP_INTO).Status(), uint32_t(DR_STATUS_TARGET_EXECUTING));
    EXPECT_EQ(c_.Command(DBG_STOP_EXECUTION).Status(), 0u);
    auto stopped = c_.Until(DBG_STOP_EXECUTION);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stop_of(*stopped).reason, uint32_t(STOPREASON_HIT_ESC));
    EXPECT_EQ(c_.Command(DBG_STOP_EXECUTION).Status(), uint32_t(DR_STATUS_TARGET_STOPPED));
    EXPECT_EQ(c_.Command(DBG_EXIT).Status(), 0u);
    ASSERT_TRUE(c_.Until(DBG_EXIT));
    EXPECT_EQ(c_.Command(DBG_EXIT).Status(), uint32_t(DR_STATUS_NOT_DEBUGGING));
}

TEST_F(SimDebug, AddressMapsToFileAndLine) {
    Enter();
    uint64_t main_address = Calc("main").U32(8 + 4);
    Msg r = c_.Command(DBG_ADR_TOFILELINE, cat({u32le(1), u32le(uint32_t(main_address)), u32le(0), Bytes(28, 0)}));
    ASSERT_EQ(r.Status(), 0u);
    const char* text = reinterpret_cast<const char*>(r.data.data()) + 8 + 40;
    EXPECT_EQ(r.U32(8), 19u) << "main's first line";
    EXPECT_STREQ(text + r.U32(8 + 12), "src/main.c");
    EXPECT_STREQ(text + r.U32(8 + 16), "main");
    Msg none = c_.Command(DBG_ADR_TOFILELINE, cat({u32le(1), u32le(0x20000000), u32le(0), Bytes(28, 0)}));
    EXPECT_EQ(none.Status(), uint32_t(DR_STATUS_NO_ADRMAP));
}

}  // namespace
}  // namespace rako::simtest
