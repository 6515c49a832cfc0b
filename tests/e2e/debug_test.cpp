// A debug session against the simulated IDE.
#include <cstring>

#include "e2e_fixture.h"

namespace rako::e2e {
namespace {

// Each test begins halted at main with the project built. EnterDebugger has already emptied queue
// 0, so the first WaitForStop in a test sees the stop that the test itself caused.
class DebugSession : public SimSession {
  protected:
    void SetUp() override {
        SimSession::SetUp();
        ASSERT_EQ(Launch(), RAKO_STATUS_SUCCESS);
        EnterDebugger();
    }
};

TEST_F(DebugSession, BreakpointStopsTheTargetWithItsReason) {
    BKRSP bp{};
    ASSERT_EQ(CreateBreakpoint("led_toggle", bp), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(GetLastError().status, 0u);
    ASSERT_EQ(RAKO_DBG_START_EXECUTION(handle_), RAKO_STATUS_SUCCESS);
    BPREASON reason{};
    ASSERT_TRUE(WaitForStop(reason));
    EXPECT_EQ(copy_of(reason.eReason), uint32_t(STOPREASON_EXEC));
    // The tick mark returned at creation identifies the breakpoint: the stop report repeats it,
    // and the changes below use it to name their target.
    EXPECT_EQ(copy_of(reason.nTickMark), copy_of(bp.nTickMark));
    EXPECT_EQ(copy_of(reason.nPC), copy_of(bp.nAddress));
    int32_t running = -1;
    ASSERT_EQ(RAKO_DBG_STATUS(handle_, &running), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(running, 0);

    // Disabled, it is listed as such; deleted, it is gone.
    BKCHG change{};
    change.eChange = CHG_DISABLEBP;
    change.nTickMark = bp.nTickMark;
    BKRSP changed{};
    uint32_t len = sizeof changed;
    ASSERT_EQ(RAKO_DBG_CHANGE_BP(handle_, &change, sizeof change, &changed, &len), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(copy_of(changed.bEnabled), 0u);
    std::vector<BKRSP> slots(4);
    std::vector<int32_t> index(4);
    // The count goes in as the room in both arrays and comes back as the number of breakpoints: 4
    // in, 1 out. It must be set again before the next enumeration.
    int32_t count = 4;
    ASSERT_EQ(RAKO_DBG_ENUMERATE_BP(handle_, slots.data(), index.data(), &count), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(copy_of(slots[0].nTickMark), copy_of(bp.nTickMark));
    change.eChange = CHG_KILLBP;
    ASSERT_EQ(RAKO_DBG_CHANGE_BP(handle_, &change, sizeof change, &changed, &len), RAKO_STATUS_SUCCESS);
    count = 4;
    ASSERT_EQ(RAKO_DBG_ENUMERATE_BP(handle_, slots.data(), index.data(), &count), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(count, 0);
}

TEST_F(DebugSession, MemoryWrittenIsReadBackAndOutsideRegionsIsAnError) {
    TVAL address{};
    ASSERT_EQ(Evaluate("&blinks", address), RAKO_STATUS_SUCCESS);
    // The data bytes run on past the end of the record, so it is laid over a larger raw buffer.
    unsigned char buf[sizeof(AMEM) + 8] = {};
    auto* mem = reinterpret_cast<AMEM*>(buf);
    mem->nAddr = address.value.u32;
    mem->nBytes = 4;
    const unsigned char value[4] = {0x2A, 0, 0, 0};
    std::memcpy(mem->aBytes, value, 4);
    // The length is the 24 bytes ahead of the data plus the 4 data bytes, 28 in all.
    ASSERT_EQ(RAKO_DBG_MEM_WRITE(handle_, mem, 24 + 4), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(copy_of(mem->nErr), 0u);
    TVAL blinks{};
    ASSERT_EQ(Evaluate("blinks + 1", blinks), RAKO_STATUS_SUCCESS);
    // The bytes 2A 00 00 00 are 42 in little-endian order, so blinks + 1 gives 43 only if the
    // write reached the variable.
    EXPECT_EQ(copy_of(blinks.value.u32), 43u);

    // Cleared so that the error fields checked below can come only from this read.
    std::memset(buf, 0, sizeof buf);
    mem->nAddr = 0x10000000;  // between ROM and RAM
    mem->nBytes = 4;
    // The call itself succeeds on an unmapped address; the failure is reported inside the record,
    // with the address where it happened.
    ASSERT_EQ(RAKO_DBG_MEM_READ(handle_, mem, sizeof buf), RAKO_STATUS_SUCCESS);
    EXPECT_NE(copy_of(mem->nErr), 0u);
    EXPECT_EQ(copy_of(mem->nErrAddr), 0x10000000u);
}

TEST_F(DebugSession, RegistersAndStackAreEnumerable) {
    std::vector<unsigned char> units(45 * 64);
    std::vector<int32_t> index(64);
    int32_t count = 64;
    iVTRENUM req{};
    req.nFlags = 1;
    ASSERT_EQ(RAKO_DBG_ENUM_VTR(handle_, &req, reinterpret_cast<AVTR*>(units.data()), index.data(), &count),
              RAKO_STATUS_SUCCESS);
    ASSERT_GE(count, 1);
    // Units lie 45 bytes apart and index holds unit numbers, so unit 2 would start at byte 90.
    const auto* first = reinterpret_cast<const AVTR*>(units.data() + 45 * index[0]);
    EXPECT_STREQ(first->szName, "XTAL");
    EXPECT_EQ(copy_of(first->value.value.u32), 12000000u);

    VSET v{};
    v.str.nLen = 5;
    // Six bytes take the terminator along, while nLen counts only the five characters.
    std::memcpy(v.str.szStr, "PORTA", 6);
    v.val.vType = VTT_ulong;
    v.val.value.u32 = 0x55;
    // The length is 17 fixed bytes plus the 5 characters of the name, 22, without the terminator.
    ASSERT_EQ(RAKO_DBG_VTR_SET(handle_, &v, 17 + 5), RAKO_STATUS_SUCCESS);
    // Only the name is carried over, so the 0x55 checked below has to come from the simulated IDE
    // and not from v.
    VSET g{};
    g.str = v.str;
    ASSERT_EQ(RAKO_DBG_VTR_GET(handle_, &g, sizeof g), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(copy_of(g.val.value.u32), 0x55u);

    BKRSP bp{};
    ASSERT_EQ(CreateBreakpoint("led_toggle", bp), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_DBG_START_EXECUTION(handle_), RAKO_STATUS_SUCCESS);
    BPREASON reason{};
    ASSERT_TRUE(WaitForStop(reason));
    iSTACKENUM sreq{};
    sreq.nFlags = 1;
    std::vector<STACKENUM> frames(8);
    count = 8;
    ASSERT_EQ(RAKO_DBG_ENUM_STACK(handle_, &sreq, frames.data(), &count), RAKO_STATUS_SUCCESS);
    // The simulated IDE names each frame's function in the trailing bytes.
    auto function = [&](int i) { return std::string(reinterpret_cast<const char*>(frames[size_t(i)].aReserved)); };
    // This has to be fatal, since the checks below index frames 0 to 2. Frame 0 is the innermost,
    // where the target stopped.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(function(0), "led_toggle");
    EXPECT_EQ(function(1), "main");
    EXPECT_EQ(function(2), "Reset_Handler");
    EXPECT_EQ(copy_of(frames[0].nAdr), copy_of(reason.nPC));

    ADRMTFL where{};
    where.nFlags = 1;
    where.nAdr = reason.nPC;
    std::vector<unsigned char> answer(2048);
    uint32_t len = uint32_t(answer.size());
    ASSERT_EQ(RAKO_DBG_ADR_TOFILELINE(handle_, &where, reinterpret_cast<AFLMAP*>(answer.data()), &len),
              RAKO_STATUS_SUCCESS);
    const auto* map = reinterpret_cast<const AFLMAP*>(answer.data());
    // iFunc is an offset into szText, so it is checked before it is used to find the function's
    // name.
    ASSERT_NE(map->iFunc, 0u);
    EXPECT_STREQ(map->szText + map->iFunc, "led_toggle");
}

}  // namespace
}  // namespace rako::e2e
