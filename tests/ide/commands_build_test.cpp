// Build, rebuild, clean and flash download: output collection and
// filtering, completion codes, progress forwarding and the build cancel.
#include <algorithm>
#include <ostream>
#include <thread>

#include "commands_fixture.h"
#include "protocol/names.h"

namespace rako::test {
namespace {

using rako::test::PrintTo;

using BuildCommandsTest = CommandsTest;

// The rows pair flag 0 with a build and flags 1 and 0x80 with a rebuild. 0x80 has its lowest bit
// clear, so testing only that bit would fail its row.
struct RebuildCase {
    unsigned char flag;
    uint32_t code;
};

void PrintTo(const RebuildCase& c, std::ostream* os) {
    *os << "flag " << int(c.flag) << " sends " << names::message_name(c.code);
}

class BuildOrRebuild : public CommandsTest, public ::testing::WithParamInterface<RebuildCase> {};

TEST_P(BuildOrRebuild, SendsItsCodeUnderOneTraceName) {
    ide_.On(GetParam().code, followed_by({build_complete(BUILD_COMPLETE_OK)}));
    EXPECT_EQ(RAKO_PRJ_BUILD(handle_, GetParam().flag), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(ide_.ReceivedCodes(), after_leaving_debug({GetParam().code, GEN_CPLX_COMPLETE}));
    std::vector<std::string> trace = TraceLines::Take();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), entry_line("PRJ_BUILD"));
    EXPECT_EQ(trace.back(), exit_line("PRJ_BUILD", "RAKO_STATUS_SUCCESS"));
}

INSTANTIATE_TEST_SUITE_P(Table, BuildOrRebuild,
                         ::testing::Values(RebuildCase{0, PRJ_BUILD}, RebuildCase{1, PRJ_REBUILD},
                                           RebuildCase{0x80, PRJ_REBUILD}),
                         [](const auto& info) { return "flag_" + std::to_string(info.param.flag); });

TEST_F(BuildCommandsTest, EachOutputPieceIsStoredWithALineFeed) {
    ide_.On(PRJ_BUILD, followed_by({build_output("hello"), build_output(""), build_output("warning"),
                                    build_complete(BUILD_COMPLETE_OK)}));
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    uint32_t size = 0;
    ASSERT_EQ(RAKO_GetBuildOutputSize(handle_, &size), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(size, 16u) << "15 bytes and room for the terminator";
    EXPECT_EQ(build_output_text(handle_), "hello\n\nwarning\n");
    EXPECT_EQ(notes_.Count(RAKO_CB_BUILD_OUTPUT), 3u);
}

TEST_F(BuildCommandsTest, NextBuildStartsWithAnEmptyBuffer) {
    ide_.On(PRJ_BUILD, followed_by({build_output("first"), build_complete(BUILD_COMPLETE_OK)}));
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    ide_.On(PRJ_CLEAN, followed_by({build_output("second"), build_complete(BUILD_COMPLETE_CLEANED)}));
    ASSERT_EQ(RAKO_PRJ_CLEAN(handle_), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(build_output_text(handle_), "second\n");
}

// The first build ends while more of its messages are already taken from
// the completion queue with it: the next build must not take them for its
// own (a second completion, a late line).
TEST_F(BuildCommandsTest, MessagesTakenWithACompletionDoNotReachTheNextBuild) {
    Script first;
    first.glue_first_followup = true;
    first.followups.push_back(
        {concat({build_complete(BUILD_COMPLETE_OK), build_output("late"), build_complete(BUILD_COMPLETE_ERRORS)})});
    ide_.On(PRJ_BUILD, first);
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    ide_.On(PRJ_BUILD, followed_by({build_output("second"), build_complete(BUILD_COMPLETE_WARNINGS)}));
    EXPECT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(GetLastError().status, uint32_t(DR_STATUS_BUILD_OK_WARNING));
    EXPECT_EQ(build_output_text(handle_), "second\n");
}

TEST_F(BuildCommandsTest, OutputLengthBeyondTheMessageIsBoundedByIt) {
    ide_.On(PRJ_BUILD,
            followed_by({project_data(PRJ_BUILD_OUTPUT, 5000, 0, "abc"), build_complete(BUILD_COMPLETE_OK)}));
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(build_output_text(handle_), "abc\n");
}

const std::vector<std::string> kOutputLines = {
    "compiling main.c...", "Compiling util.c...", "assembling startup.s...", "link",
    "linking...",          "Target not created",  "Program Size: Code=1024", "main.c(3): warning: unused",
    "program size: 12",
};

TEST_F(BuildCommandsTest, LinesStartingWithAKeywordReachTheBuildQueue) {
    Bytes outputs;
    for (const auto& l : kOutputLines) outputs = concat({outputs, build_output(l)});
    ide_.On(PRJ_BUILD, followed_by({outputs, build_complete(BUILD_COMPLETE_OK)}));
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(drain_build_queue(handle_),
              (std::vector<std::string>{"compiling main.c...", "assembling startup.s...", "linking...",
                                        "Target not created", "Program Size: Code=1024"}));
    EXPECT_EQ(notes_.Count(RAKO_CB_BUILD_OUTPUT), kOutputLines.size()) << "every line reaches the callback";
}

// A host following a build from another thread sees its lines while the
// build is still running, not only once it ends.
TEST_F(BuildCommandsTest, QueuedLinesReachTheHostWhileTheBuildWaitsForMore) {
    ide_.On(PRJ_BUILD, followed_by({build_output("compiling a.c"), build_output("compiling b.c")}));
    std::thread build([&] { EXPECT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS); });
    char text[RAKO_TEXT_BUFFER_MIN];
    std::vector<std::string> seen;
    for (int i = 0; i < 2 && RAKO_ReadBuildQ(handle_, text, 10000) == RAKO_STATUS_SUCCESS; ++i) seen.emplace_back(text);
    ide_.Push(build_complete(BUILD_COMPLETE_OK));
    build.join();
    EXPECT_EQ(seen, (std::vector<std::string>{"compiling a.c", "compiling b.c"}));
}

TEST_F(BuildCommandsTest, CleanQueuesNoLineButKeepsThemAll) {
    Bytes outputs;
    for (const auto& l : kOutputLines) outputs = concat({outputs, build_output(l)});
    ide_.On(PRJ_CLEAN, followed_by({outputs, build_complete(BUILD_COMPLETE_CLEANED)}));
    ASSERT_EQ(RAKO_PRJ_CLEAN(handle_), RAKO_STATUS_SUCCESS);
    EXPECT_TRUE(drain_build_queue(handle_).empty());
    EXPECT_EQ(notes_.Count(RAKO_CB_BUILD_OUTPUT), kOutputLines.size());
    std::string all;
    for (const auto& l : kOutputLines) all += l + "\n";
    EXPECT_EQ(build_output_text(handle_), all);
}

// The completion is the number the IDE sends. The result is what the call returns, while status
// and line are what the error record must hold; the two can disagree, as a build with errors
// returns success with status 26.
struct CompletionCase {
    const char* name;
    bool clean;
    uint32_t completion;
    int32_t result;
    uint32_t status;
    const char* line;
};

class CompletionCodes : public CommandsTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(CompletionCodes, GiveResultAndRecord) {
    const CompletionCase& c = GetParam();
    uint32_t code = c.clean ? PRJ_CLEAN : PRJ_BUILD;
    ide_.On(code, followed_by({build_complete(c.completion)}));
    EXPECT_EQ(c.clean ? RAKO_PRJ_CLEAN(handle_) : RAKO_PRJ_BUILD(handle_, 0), c.result);
    EXPECT_EQ(GetLastError(), (LastError{PRJ_BUILD_COMPLETE, c.status, std::string(c.line) + "\n"}));
    EXPECT_EQ(ide_.ReceivedCodes(), after_leaving_debug({code, GEN_CPLX_COMPLETE}));
}

// Which completions are known depends on the command: 5 succeeds for a clean but fails for a
// build, and 1 the other way round. The failing rows share status 26 with "build_errors", so the
// result and the text set them apart.
INSTANTIATE_TEST_SUITE_P(
    Table, CompletionCodes,
    ::testing::Values(
        CompletionCase{"build_ok", false, 1, RAKO_STATUS_SUCCESS, 0, "No Error (OK)"},
        CompletionCase{"build_warnings", false, 2, RAKO_STATUS_SUCCESS, 25, "Build completed with warnings"},
        CompletionCase{"build_errors", false, 3, RAKO_STATUS_SUCCESS, 26, "Build failed with errors"},
        CompletionCase{"build_cancelled", false, 4, RAKO_STATUS_SUCCESS, 27, "Build cancelled"},
        CompletionCase{"build_cleaned", false, 5, RAKO_STATUS_FAILED, 26, "Unknown build completion code"},
        CompletionCase{"build_zero", false, 0, RAKO_STATUS_FAILED, 26, "Unknown build completion code"},
        CompletionCase{"clean_cleaned", true, 5, RAKO_STATUS_SUCCESS, 0, "No Error (OK)"},
        CompletionCase{"clean_ok", true, 1, RAKO_STATUS_FAILED, 26, "Unknown build completion code"},
        CompletionCase{"clean_cancelled", true, 4, RAKO_STATUS_FAILED, 26, "Unknown build completion code"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuildCommandsTest, CancelFromAnotherThreadReachesTheIdeWhileTheBuildHoldsTheLock) {
    // The build is acknowledged and then runs until the IDE hears the cancel.
    ide_.On(PRJ_BUILD_CANCEL, followed_by({build_output("*** cancelled"), build_complete(BUILD_COMPLETE_CANCELLED)}));
    int32_t build_result = -1;
    LastError build_error;
    std::thread builder([&] {
        build_result = RAKO_PRJ_BUILD(handle_, 0);
        build_error = GetLastError();
    });
    ASSERT_TRUE(eventually([&] {
        auto codes = ide_.ReceivedCodes();
        return std::find(codes.begin(), codes.end(), uint32_t(PRJ_BUILD)) != codes.end();
    }));
    EXPECT_EQ(RAKO_PRJ_BUILD_CANCEL(handle_), RAKO_STATUS_SUCCESS);
    builder.join();
    EXPECT_EQ(build_result, RAKO_STATUS_SUCCESS);
    EXPECT_EQ(build_error, (LastError{PRJ_BUILD_COMPLETE, DR_STATUS_BUILD_CANCELLED, "Build cancelled\n"}));
    EXPECT_EQ(ide_.ReceivedCodes(), after_leaving_debug({PRJ_BUILD, PRJ_BUILD_CANCEL, GEN_CPLX_COMPLETE}));
    EXPECT_EQ(build_output_text(handle_), "*** cancelled\n");
}

TEST_F(BuildCommandsTest, CancelWithoutBuildSendsAHeaderAndSucceeds) {
    EXPECT_EQ(RAKO_PRJ_BUILD_CANCEL(handle_), RAKO_STATUS_SUCCESS);
    ASSERT_TRUE(ide_.WaitReceived(1));
    EXPECT_EQ(ide_.Received()[0], header(32, PRJ_BUILD_CANCEL, 0));
    EXPECT_EQ(TraceLines::Take(), (std::vector<std::string>{entry_line("PRJ_BUILD_CANCEL"),
                                                            exit_line("PRJ_BUILD_CANCEL", "RAKO_STATUS_SUCCESS")}));
}

Bytes progress(uint32_t kind, const std::string& text) { return report_with_detail(kind, 0, text); }

// The defaulted comparison lets whole vectors of reads be compared in one expectation.
struct ProgressRead {
    int32_t kind;
    std::string text;
    bool operator==(const ProgressRead&) const = default;
};

// Collects kind and text in queue order until a read fails. Each text is copied into a string
// because the next read reuses the buffer.
std::vector<ProgressRead> drain_progress_queue(int32_t h) {
    std::vector<ProgressRead> out;
    char text[RAKO_TEXT_BUFFER_MIN];
    int32_t kind = -1;
    while (RAKO_ReadPBarQ(h, &kind, text, 0) == RAKO_STATUS_SUCCESS) out.push_back({kind, text});
    return out;
}

TEST_F(BuildCommandsTest, DownloadForwardsProgressAndWaitsPastASuccessfulDebuggerStart) {
    ide_.On(PRJ_FLASH_DOWNLOAD, followed_by({progress(PRJ_PBAR_INIT, "Load"), report(DBG_ENTER, 0),
                                             progress(PRJ_PBAR_SET, "50"), progress(PRJ_PBAR_TEXT, "Verify"),
                                             progress(PRJ_PBAR_STOP, ""), report(PRJ_FLASH_DOWNLOAD, 0)}));
    EXPECT_EQ(RAKO_PRJ_FLASH_DOWNLOAD(handle_), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(ide_.ReceivedCodes(), after_leaving_debug({PRJ_FLASH_DOWNLOAD, GEN_CPLX_COMPLETE}));
    EXPECT_EQ(notes_.Count(RAKO_CB_PBAR), 4u);
    EXPECT_EQ(drain_progress_queue(handle_),
              (std::vector<ProgressRead>{
                  {RAKO_PBAR_INIT, "Load"}, {RAKO_PBAR_SET, "50"}, {RAKO_PBAR_TEXT, "Verify"}, {RAKO_PBAR_STOP, ""}}));
}

struct DownloadFailure {
    const char* name;
    Bytes report;
    LastError error;
};

class DownloadFailures : public CommandsTest, public ::testing::WithParamInterface<DownloadFailure> {};

TEST_P(DownloadFailures, EndTheWaitWithTheirDetail) {
    ide_.On(PRJ_FLASH_DOWNLOAD, followed_by({GetParam().report}));
    EXPECT_EQ(RAKO_PRJ_FLASH_DOWNLOAD(handle_), RAKO_STATUS_COMMAND_ERROR);
    EXPECT_EQ(GetLastError(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Table, DownloadFailures,
                         ::testing::Values(DownloadFailure{"download",
                                                           report_with_detail(PRJ_FLASH_DOWNLOAD, 35, "erase failed"),
                                                           {PRJ_FLASH_DOWNLOAD, 35, "erase failed\n"}},
                                           DownloadFailure{"debugger",
                                                           report_with_detail(DBG_ENTER, 37, "no probe"),
                                                           {DBG_ENTER, 37, "no probe\n"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuildCommandsTest, StaleProgressIsDiscardedWhenADownloadStarts) {
    ide_.On(DBG_ENTER, followed_by({progress(PRJ_PBAR_TEXT, "old"), report(DBG_ENTER, 0)}));
    ASSERT_EQ(RAKO_DBG_ENTER(handle_), RAKO_STATUS_SUCCESS);
    ide_.On(PRJ_FLASH_DOWNLOAD, followed_by({progress(PRJ_PBAR_TEXT, "new"), report(PRJ_FLASH_DOWNLOAD, 0)}));
    ASSERT_EQ(RAKO_PRJ_FLASH_DOWNLOAD(handle_), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(drain_progress_queue(handle_), (std::vector<ProgressRead>{{RAKO_PBAR_TEXT, "new"}}));
}

}  // namespace
}  // namespace rako::test
