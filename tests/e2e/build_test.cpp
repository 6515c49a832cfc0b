// Builds against the simulated IDE: the outcome comes from the sources.
#include <thread>

#include "e2e_fixture.h"

namespace rako::e2e {
namespace {

// Starts each test with the simulated IDE connected and the example project loaded but not yet
// built, so a test can still add sources before its first build.
class BuildSession : public SimSession {
  protected:
    void SetUp() override {
        // The base goes first: it makes the project copy and picks the port that Launch and
        // ProjectFile rely on.
        SimSession::SetUp();
        ASSERT_EQ(Launch(), RAKO_STATUS_SUCCESS);
        ASSERT_EQ(Load(ProjectFile()), RAKO_STATUS_SUCCESS);
    }
    // Adds a file to the Source group with the given text.
    void AddSource(const std::string& name, const std::string& text) {
        WriteSource("src/" + name, text);
        ASSERT_EQ(AddFile("Source", "src/" + name), RAKO_STATUS_SUCCESS);
    }
};

// One build and what it must report. The line field leaves out the newline that ends the text in
// the error record; the test appends it.
struct Outcome {
    const char* name;
    const char* extra_source;  // nullptr: the example as it is
    uint32_t status;
    const char* line;
    const char* output_has;
};

// Test listings show the case's name, not its bytes.
void PrintTo(const Outcome& c, std::ostream* os) { *os << c.name; }

class BuildOutcomes : public BuildSession, public ::testing::WithParamInterface<Outcome> {};

TEST_P(BuildOutcomes, AreReportedThroughTheErrorRecord) {
    const Outcome& o = GetParam();
    if (o.extra_source) AddSource("extra.c", o.extra_source);
    // The call returns success even in the row whose build fails. Only the error record read next
    // tells the three outcomes apart.
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 1), RAKO_STATUS_SUCCESS);
    LastError e = GetLastError();
    EXPECT_EQ(e.command, uint32_t(PRJ_BUILD_COMPLETE));
    EXPECT_EQ(e.status, o.status);
    EXPECT_EQ(e.text, std::string(o.line) + "\n");
    std::string out = BuildOutput();
    EXPECT_NE(out.find("compiling main.c..."), std::string::npos) << out;
    // A substring is enough here, because the rest of the output, such as the code size, is not
    // fixed by the table.
    EXPECT_NE(out.find(o.output_has), std::string::npos) << out;
}

// The #warning stands on the first line of extra.c, which is where the (1) in its expected output
// comes from.
INSTANTIATE_TEST_SUITE_P(Table, BuildOutcomes,
                         ::testing::Values(Outcome{"clean", nullptr, 0, "No Error (OK)", "Program Size: Code="},
                                           Outcome{"warning", "#warning \"check me\"\nint extra_value;\n",
                                                   DR_STATUS_BUILD_OK_WARNING, "Build completed with warnings",
                                                   "src/extra.c(1): warning: check me"},
                                           Outcome{"error", "int a;\n#error \"broken\"\n", DR_STATUS_BUILD_FAILED,
                                                   "Build failed with errors", "Target not created."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuildSession, SelectedLinesReachTheBuildQueue) {
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 1), RAKO_STATUS_SUCCESS);
    std::vector<std::string> lines;
    // The build has already returned, so reads with a zero wait drain what it queued, and the
    // first unsuccessful read ends the loop.
    char text[RAKO_TEXT_BUFFER_MIN];
    while (RAKO_ReadBuildQ(handle_, text, 0) == RAKO_STATUS_SUCCESS) lines.emplace_back(text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "assembling startup.s...");
    // Searching backwards from position 0 can match only at the start, so 0 means the last line
    // begins with this text.
    EXPECT_EQ(lines.back().rfind("Program Size:", 0), 0u);
}

TEST_F(BuildSession, CleanCompletesWithItsOwnCode) {
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_PRJ_CLEAN(handle_), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(GetLastError().status, 0u);
}

TEST_F(BuildSession, CancelFromAnotherThreadEndsTheBuild) {
    // Enough sources that the build is still running when the cancel lands.
    for (int i = 0; i < 40; ++i) AddSource("f" + std::to_string(i) + ".c", "int v" + std::to_string(i) + ";\n");
    // The build call blocks this thread until the build ends, so the cancel has to come from a
    // second thread on the same handle.
    std::thread canceller([&] {
        char text[RAKO_TEXT_BUFFER_MIN];
        // The first compile line shows the build is under way.
        RAKO_ReadBuildQ(handle_, text, 5000);
        EXPECT_EQ(RAKO_PRJ_BUILD_CANCEL(handle_), RAKO_STATUS_SUCCESS);
    });
    // A cancelled build still returns success; the cancellation shows in the error record.
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 1), RAKO_STATUS_SUCCESS);
    canceller.join();
    LastError e = GetLastError();
    EXPECT_EQ(e.status, uint32_t(DR_STATUS_BUILD_CANCELLED));
    EXPECT_EQ(e.text, "Build cancelled\n");
}

TEST_F(BuildSession, FlashDownloadReportsProgress) {
    EXPECT_EQ(RAKO_PRJ_FLASH_DOWNLOAD(handle_), RAKO_STATUS_COMMAND_ERROR) << "nothing has been built yet";
    EXPECT_EQ(GetLastError().status, uint32_t(DR_STATUS_FLASH_DOWNLOAD));
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_PRJ_FLASH_DOWNLOAD(handle_), RAKO_STATUS_SUCCESS);
    std::vector<int32_t> kinds;
    int32_t kind;
    char text[RAKO_TEXT_BUFFER_MIN];
    while (RAKO_ReadPBarQ(handle_, &kind, text, 0) == RAKO_STATUS_SUCCESS) kinds.push_back(kind);
    // Three is the least a complete run can give: one INIT, at least one SET and one STOP.
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.front(), RAKO_PBAR_INIT);
    EXPECT_EQ(kinds.back(), RAKO_PBAR_STOP);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), RAKO_PBAR_SET), kinds.end());
}

}  // namespace
}  // namespace rako::e2e
