// The simulated IDE behaves as the IDE does with a target: debugger entry
// downloads, verifies, resets and halts with a report for each; steps take
// target time, answered before the target halts; memory is out of reach
// while the target runs; and a scenario file makes commands fail on purpose.
#include <cstring>
#include <fstream>

#include "e2e_fixture.h"

namespace rako::e2e {
namespace {

// The kinds of the asynchronous reports the callback saw, in order.
std::vector<uint32_t> report_kinds() {
    std::vector<uint32_t> kinds;
    for (const auto& s : seen_notifications()) {
        if (s.type == RAKO_CB_ASYNC_MSG && s.code == ASYNC_MSG) kinds.push_back(s.word);
    }
    return kinds;
}

bool in_order(const std::vector<uint32_t>& kinds, const std::vector<uint32_t>& wanted) {
    size_t at = 0;
    for (uint32_t k : kinds) {
        if (at < wanted.size() && k == wanted[at]) ++at;
    }
    return at == wanted.size();
}

bool contains(const std::vector<uint32_t>& kinds, uint32_t kind) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

using Realistic = SimSession;

TEST_F(Realistic, DebuggerEntryDownloadsVerifiesResetsAndHalts) {
    ASSERT_EQ(Launch(true), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(Load(ProjectFile()), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_DBG_ENTER(handle_), RAKO_STATUS_SUCCESS);
    EXPECT_TRUE(in_order(report_kinds(), {PRJ_PBAR_INIT, PRJ_FLASH_DOWNLOAD, DBG_VERIFY_CODE, DBG_RESET,
                                          DBG_STOP_EXECUTION, DBG_ENTER}));

    // Entered again, the flash already holds the image: nothing to download.
    ASSERT_EQ(RAKO_DBG_EXIT(handle_), RAKO_STATUS_SUCCESS);
    std::size_t before = report_kinds().size();
    ASSERT_EQ(RAKO_DBG_ENTER(handle_), RAKO_STATUS_SUCCESS);
    std::vector<uint32_t> again = report_kinds();
    again.erase(again.begin(), again.begin() + std::ptrdiff_t(before));
    EXPECT_FALSE(contains(again, PRJ_FLASH_DOWNLOAD));
    EXPECT_TRUE(in_order(again, {DBG_VERIFY_CODE, DBG_RESET, DBG_STOP_EXECUTION, DBG_ENTER}));
}

// Without a callback the reports wait in asynchronous queue 0: the first
// stop report is the halt at main.
TEST_F(Realistic, EntryLeavesTheHaltAtMainInTheQueue) {
    ASSERT_EQ(Launch(), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(Load(ProjectFile()), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_DBG_ENTER(handle_), RAKO_STATUS_SUCCESS);
    BPREASON halt{};
    ASSERT_TRUE(WaitForStop(halt, 0));
    EXPECT_EQ(copy_of(halt.eReason), uint32_t(STOPREASON_UNDEFINED));
    TVAL main_at{};
    ASSERT_EQ(Evaluate("main", main_at), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(copy_of(halt.nPC), uint64_t(main_at.value.u32));
}

// Each line takes 300 ms of target time, so the step is still running when
// the next commands arrive.
TEST_F(Realistic, StepsAnswerFirstAndHaltLater) {
    ASSERT_EQ(LaunchOwn({"--run-ms=300"}), RAKO_STATUS_SUCCESS);
    EnterDebugger();
    ASSERT_EQ(RAKO_DBG_STEP_INTO(handle_), RAKO_STATUS_SUCCESS);
    int32_t running = 0;
    ASSERT_EQ(RAKO_DBG_STATUS(handle_, &running), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(running, 1) << "the step is still running";
    EXPECT_EQ(RAKO_DBG_STEP_INTO(handle_), RAKO_STATUS_COMMAND_ERROR);
    EXPECT_EQ(GetLastError().status, uint32_t(DR_STATUS_TARGET_EXECUTING));
    unsigned char buf[sizeof(AMEM) + 4] = {};
    auto* mem = reinterpret_cast<AMEM*>(buf);
    mem->nAddr = 0x20000000;
    mem->nBytes = 4;
    EXPECT_EQ(RAKO_DBG_MEM_READ(handle_, mem, sizeof buf), RAKO_STATUS_COMMAND_ERROR);
    EXPECT_EQ(GetLastError().status, uint32_t(DR_STATUS_NO_MEM_ACCESS));
    BPREASON stop{};
    ASSERT_TRUE(WaitForStop(stop));
    EXPECT_EQ(copy_of(stop.eReason), uint32_t(STOPREASON_UNDEFINED));
    TVAL init{};
    ASSERT_EQ(Evaluate("led_init", init), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(copy_of(stop.nPC), uint64_t(init.value.u32)) << "main's first line calls led_init";
    ASSERT_EQ(RAKO_DBG_STATUS(handle_, &running), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(RAKO_DBG_STEP_OUT(handle_), RAKO_STATUS_SUCCESS);
    ASSERT_TRUE(WaitForStop(stop));
}

TEST_F(Realistic, ScenarioFailsVerificationAndRaisesAMessageBox) {
    std::string scenario = (dir_ / "fail.scenario").string();
    std::ofstream(scenario) << "# failures on purpose\n"
                               "DBG_ENTER  verify-fail Verify failed at 0x00000104\n"
                               "PRJ_BUILD  msgbox DR_STATUS_FAILED The toolchain licence has expired\n";
    ASSERT_EQ(LaunchOwn({"--scenario", scenario}), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(Load(ProjectFile()), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    LastError built = GetLastError();
    EXPECT_NE(built.text.find("The toolchain licence has expired"), std::string::npos) << built;
    EXPECT_NE(built.text.find("No Error (OK)"), std::string::npos) << "the build itself succeeded: " << built;

    EXPECT_EQ(RAKO_DBG_ENTER(handle_), RAKO_STATUS_COMMAND_ERROR);
    LastError entered = GetLastError();
    EXPECT_NE(entered.text.find("Verify failed at 0x00000104"), std::string::npos) << entered;
    EXPECT_EQ(entered.text.find("does not match"), std::string::npos)
        << "no second detail after the verification: " << entered;
    int32_t running = 0;
    EXPECT_EQ(RAKO_DBG_STATUS(handle_, &running), RAKO_STATUS_COMMAND_ERROR) << "not debugging";
}

}  // namespace
}  // namespace rako::e2e
