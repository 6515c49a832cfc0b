// Debug run control: entering debug mode with its progress and reports,
// leaving it, and the target status.
#include <chrono>

#include "commands_fixture.h"

namespace rako::test {
namespace {

using rako::test::PrintTo;

using DebugRunTest = CommandsTest;

TEST_F(DebugRunTest, EnterForwardsProgressAndIsNotEndedByResetOrStopReports) {
    ide_.On(DBG_ENTER,
            followed_by({report_with_detail(PRJ_PBAR_INIT, 0, "Loading"), report(DBG_RESET, 0),
                         report(DBG_STOP_EXECUTION, 0), report(DBG_VERIFY_CODE, 0), report(PRJ_FLASH_DOWNLOAD, 0),
                         report_with_detail(PRJ_PBAR_STOP, 0, ""), report(DBG_ENTER, 0)}));
    EXPECT_EQ(RAKO_DBG_ENTER(handle_), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(ide_.ReceivedCodes(), (std::vector<uint32_t>{DBG_ENTER, GEN_CPLX_COMPLETE})) << "no leave-debug step";
    EXPECT_EQ(GetLastError(), LastError{});
    EXPECT_EQ(notes_.Count(RAKO_CB_PBAR), 2u);
    int32_t kind = -1;
    char text[RAKO_TEXT_BUFFER_MIN];
    ASSERT_EQ(RAKO_ReadPBarQ(handle_, &kind, text, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(kind, RAKO_PBAR_INIT);
    EXPECT_STREQ(text, "Loading");
    ASSERT_EQ(RAKO_ReadPBarQ(handle_, &kind, text, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(kind, RAKO_PBAR_STOP);
    EXPECT_EQ(RAKO_ReadPBarQ(handle_, &kind, text, 0), RAKO_STATUS_TIMEOUT);
}

// The reports are sent in the order listed, and the error is the single record that must remain
// after all of them.
struct EnterFailure {
    const char* name;
    std::vector<Bytes> reports;
    LastError error;
};

class EnterFailures : public CommandsTest, public ::testing::WithParamInterface<EnterFailure> {};

TEST_P(EnterFailures, ReportTheFirstCause) {
    Script s;
    for (const Bytes& r : GetParam().reports) s.followups.push_back({r});
    ide_.On(DBG_ENTER, s);
    EXPECT_EQ(RAKO_DBG_ENTER(handle_), RAKO_STATUS_COMMAND_ERROR);
    EXPECT_EQ(GetLastError(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnterFailures,
    ::testing::Values(EnterFailure{"enter_failed",
                                   {report_with_detail(DBG_ENTER, DR_STATUS_NO_TARGET, "no target")},
                                   {DBG_ENTER, DR_STATUS_NO_TARGET, "no target\n"}},
                      // The verification explains the failure: no second detail.
                      EnterFailure{"verification_failed",
                                   {report_with_detail(DBG_VERIFY_CODE, DR_STATUS_VERIFY_FAILED, "code differs"),
                                    report_with_detail(DBG_ENTER, DR_STATUS_FAILED, "enter failed")},
                                   {DBG_VERIFY_CODE, DR_STATUS_VERIFY_FAILED, "code differs\n"}},
                      EnterFailure{"download_failed",
                                   {report_with_detail(PRJ_FLASH_DOWNLOAD, DR_STATUS_FLASH_DOWNLOAD, "flash locked")},
                                   {PRJ_FLASH_DOWNLOAD, DR_STATUS_FLASH_DOWNLOAD, "flash locked\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DebugRunTest, ExitStopsTheTargetFirstAndSettlesForASecond) {
    ide_.On(DBG_EXIT, followed_by({report(DBG_EXIT, 0)}));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RAKO_DBG_EXIT(handle_), RAKO_STATUS_SUCCESS);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(ide_.ReceivedCodes(),
              (std::vector<uint32_t>{DBG_STOP_EXECUTION, GEN_CPLX_COMPLETE, DBG_EXIT, GEN_CPLX_COMPLETE}));
    EXPECT_EQ(GetLastError(), LastError{}) << "the quiet stop left nothing";
}

TEST_F(DebugRunTest, ExitInNormalModeRecordsItsFailure) {
    ide_.On(DBG_EXIT, followed_by({report_with_detail(DR_MSGBOX_MSG, 33, "box"),
                                   report_with_detail(DBG_EXIT, DR_STATUS_FAILED, "cannot exit")}));
    EXPECT_EQ(RAKO_DBG_EXIT(handle_), RAKO_STATUS_COMMAND_ERROR);
    EXPECT_EQ(GetLastError(), (LastError{DBG_EXIT, DR_STATUS_FAILED, "box\ncannot exit\n"}));
}

TEST_F(DebugRunTest, StopCompletesOnItsReport) {
    ide_.On(DBG_STOP_EXECUTION, followed_by({report(DBG_STOP_EXECUTION, 0)}));
    EXPECT_EQ(RAKO_DBG_STOP_EXECUTION(handle_), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(ide_.ReceivedCodes(), (std::vector<uint32_t>{DBG_STOP_EXECUTION, GEN_CPLX_COMPLETE}));
}

TEST_F(DebugRunTest, StatusReadsTheRunningFlagAndRefusesALongerAnswer) {
    Script s;
    s.payload = u32le(1);
    ide_.On(DBG_STATUS, s);
    int32_t status = 0;
    ASSERT_EQ(RAKO_DBG_STATUS(handle_, &status), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(status, 1);

    s.payload = u32le(0);
    s.payload.push_back(0);
    ide_.On(DBG_STATUS, s);
    EXPECT_EQ(RAKO_DBG_STATUS(handle_, &status), RAKO_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(status, 1);
}

TEST_F(DebugRunTest, WakeSendsTheRecordUnchanged) {
    iWAKE wake;
    for (size_t i = 0; i < sizeof wake.aBytes; ++i) wake.aBytes[i] = uint8_t(i * 3);
    ASSERT_EQ(RAKO_DBG_WAKE(handle_, &wake), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(SentData(DBG_WAKE), Bytes(wake.aBytes, wake.aBytes + sizeof wake.aBytes));
}

}  // namespace
}  // namespace rako::test
