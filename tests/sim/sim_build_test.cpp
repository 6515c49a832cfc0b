// Loading projects, builds with their output and outcome, cancel, clean
// and flash download, as a client sees them.
#include <gtest/gtest.h>

#include "sim_harness.h"

namespace rako::simtest {
namespace {

TEST(SimBuild, ExampleProjectBuildsInTheRealShape) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    load(c, example_project());
    BuildRun run = run_build(c, PRJ_BUILD);
    EXPECT_EQ(run.response.Status(), 0u);
    ASSERT_EQ(run.code, std::optional<uint32_t>(BUILD_COMPLETE_OK));
    std::vector<std::string> expected_start = {"Build target 'Blinky Simulator'", "assembling startup.s...",
                                               "compiling main.c...", "compiling led.c...", "linking..."};
    ASSERT_GE(run.lines.size(), expected_start.size() + 2);
    EXPECT_EQ(std::vector<std::string>(run.lines.begin(), run.lines.begin() + 5), expected_start);
    EXPECT_EQ(run.lines[5].rfind("Program Size: Code=", 0), 0u) << run.lines[5];
    EXPECT_NE(run.lines[5].find(" RO-data="), std::string::npos);
    EXPECT_NE(run.lines[5].find(" ZI-data="), std::string::npos);
    EXPECT_EQ(run.lines.back(), "\"blinky.elf\" - 0 Error(s), 0 Warning(s).");

    BuildRun again = run_build(c, PRJ_BUILD);
    EXPECT_EQ(again.code, std::optional<uint32_t>(BUILD_COMPLETE_OK));
    EXPECT_FALSE(again.HasLine("compiling main.c...")) << "nothing changed, nothing compiled";
    BuildRun rebuild = run_build(c, PRJ_REBUILD);
    EXPECT_TRUE(rebuild.HasLine("compiling main.c..."));
}

// The sources decide the outcome.
TEST(SimBuild, DiagnosticsComeFromTheSources) {
    struct Case {
        const char* main_c;
        uint32_t code;
        const char* line;
    };
    const Case cases[] = {
        {"int main(void)\n{\n  return 0;\n}\n", BUILD_COMPLETE_OK, "\"t.elf\" - 0 Error(s), 0 Warning(s)."},
        {"#warning check this\nint main(void) { return 0; }\n", BUILD_COMPLETE_WARNINGS,
         "main.c(1): warning: check this"},
        {"int x;\n#error \"stop here\"\nint main(void) { return 0; }\n", BUILD_COMPLETE_ERRORS,
         "main.c(2): error: stop here"},
        {"#ifdef NOT_SET\n#error never\n#endif\nint main(void) { return 0; }\n", BUILD_COMPLETE_OK, "linking..."},
        {"#include \"absent.h\"\nint main(void) { return 0; }\n", BUILD_COMPLETE_ERRORS,
         "main.c(1): error: cannot open include file \"absent.h\""},
        {"int helper(void) { return 1; }\n", BUILD_COMPLETE_ERRORS,
         "error: undefined symbol main (referred from the entry point)"},
    };
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    for (const auto& k : cases) {
        TempProject p({{"t.dr2", k_project_head}, {"main.c", k.main_c}, {"boot.s", k_boot}});
        load(c, p.Path("t.dr2").string());
        BuildRun run = run_build(c, PRJ_BUILD);
        EXPECT_EQ(run.code, std::optional<uint32_t>(k.code)) << k.main_c;
        EXPECT_TRUE(run.HasLine(k.line)) << k.main_c << "\nwanted: " << k.line;
        EXPECT_EQ(run.HasLine("Target not created."), k.code == BUILD_COMPLETE_ERRORS) << k.main_c;
    }
}

TEST(SimBuild, DefineOptionSetByTheClientChangesTheBuild) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    TempProject p({{"t.dr2", k_project_head},
                   {"main.c", "#ifndef READY\n#error not ready\n#endif\nint main(void) { return 0; }\n"},
                   {"boot.s", k_boot}});
    load(c, p.Path("t.dr2").string());
    EXPECT_EQ(run_build(c, PRJ_BUILD).code, std::optional<uint32_t>(BUILD_COMPLETE_ERRORS));
    // TRNOPT: C-Define of group Src in target "Target 1".
    Bytes buffer = cat({Bytes(1, 0), text0("Target 1"), text0("Src"), text0("READY")});
    Bytes set = cat({u32le(OPT_CDEF), u32le(1), u32le(10), u32le(0), u32le(14), buffer});
    ASSERT_EQ(c.Command(PRJ_SET_OPTITEM, set).Status(), 0u);
    EXPECT_EQ(run_build(c, PRJ_BUILD).code, std::optional<uint32_t>(BUILD_COMPLETE_OK));

    Bytes get = cat({u32le(OPT_CDEF), u32le(1), u32le(10), u32le(0), u32le(0), Bytes(1, 0), text0("Target 1"),
                     text0("Src"), Bytes(64, 0)});
    Msg r = c.Command(PRJ_GET_OPTITEM, get);
    ASSERT_EQ(r.Status(), 0u);
    uint32_t item = r.U32(8 + 16);
    ASSERT_GT(item, 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data.data()) + 8 + 20 + item, "READY");
    Bytes ranges = cat(
        {u32le(OPT_MEMRANGES), u32le(1), u32le(0), u32le(0), u32le(10), Bytes(1, 0), text0("Target 1"), text0("x")});
    EXPECT_EQ(c.Command(PRJ_SET_OPTITEM, ranges).Status(), uint32_t(DR_STATUS_WRITE_PROTECTED));
}

TEST(SimBuild, CancelEndsARunningBuildWithCode4) {
    SimProcess sim({"--pace-ms=200"});
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    load(c, example_project());
    ASSERT_EQ(c.Command(PRJ_BUILD).Status(), 0u);
    ASSERT_TRUE(c.Until(PRJ_BUILD_OUTPUT));
    c.Send(PRJ_BUILD_CANCEL);
    std::vector<Msg> seen;
    auto done = c.Until(PRJ_BUILD_COMPLETE, 3000, &seen);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->U32(4), uint32_t(BUILD_COMPLETE_CANCELLED));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().code, uint32_t(CMD_RESPONSE)) << "the cancel's answer comes before the completion";
    EXPECT_EQ(seen.front().Word(), uint32_t(PRJ_BUILD_CANCEL));
    EXPECT_EQ(seen.back().Output(), "Build cancelled.");
    // Nothing was built: the debugger cannot start.
    c.Command(DBG_ENTER);
    auto entered = c.Until(DBG_ENTER);
    ASSERT_TRUE(entered);
    EXPECT_NE(entered->Status(), 0u);
}

TEST(SimBuild, CleanCompletesWithCode5AndRemovesTheImage) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    load(c, example_project());
    ASSERT_EQ(run_build(c, PRJ_BUILD).code, std::optional<uint32_t>(BUILD_COMPLETE_OK));
    EXPECT_EQ(run_build(c, PRJ_CLEAN).code, std::optional<uint32_t>(BUILD_COMPLETE_CLEANED));
    BuildRun after = run_build(c, PRJ_BUILD);
    EXPECT_TRUE(after.HasLine("compiling main.c..."));
}

TEST(SimBuild, MissingOrBrokenProjectFailsItsCompletionWithDetail) {
    TempProject p(Files{{"bad.dr2", "[project]\nfrobnicate = 1\n"}});
    struct Case {
        std::string path;
        uint32_t status;
        std::string detail;
    };
    const Case cases[] = {{p.Path("none.dr2").string(), DR_STATUS_NOT_FOUND, "no such file"},
                          {p.Path("bad.dr2").string(), DR_STATUS_PARSE_ERROR, "line 2: unknown key"}};
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    for (const auto& k : cases) {
        Bytes d = cat({u32le(uint32_t(k.path.size() + 1)), u32le(0), text0(k.path)});
        EXPECT_EQ(c.Command(PRJ_LOAD, d).Status(), 0u);
        auto done = c.Until(PRJ_LOAD);
        ASSERT_TRUE(done);
        EXPECT_EQ(done->code, uint32_t(ASYNC_MSG));
        EXPECT_EQ(done->Status(), k.status);
        EXPECT_NE(done->Detail().find(k.path), std::string::npos) << done->Detail();
        EXPECT_NE(done->Detail().find(k.detail), std::string::npos) << done->Detail();
    }
    EXPECT_EQ(c.Command(PRJ_BUILD).Status(), uint32_t(DR_STATUS_NO_PROJECT));
}

TEST(SimBuild, GroupsAndFilesAreEditedAndEnumerated) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    load(c, example_project());
    EXPECT_EQ(c.Command(PRJ_ADD_GROUP, prjdata({"Extra"})).Status(), 0u);
    EXPECT_EQ(c.Command(PRJ_ADD_GROUP, prjdata({"Extra"})).Status(), uint32_t(DR_STATUS_ALREADY_PRESENT));
    EXPECT_EQ(c.Command(PRJ_ADD_FILE, prjdata({"Extra", "extra.c"})).Status(), 0u);
    EXPECT_EQ(c.Command(PRJ_ADD_FILE, prjdata({"Nope", "x.c"})).Status(), uint32_t(DR_STATUS_NOT_FOUND));
    EXPECT_EQ(c.Command(PRJ_ENUM_GROUPS).Status(), 0u);
    std::vector<std::string> groups;
    while (auto m = c.Next()) {
        if (m->code == PRJ_ENUM_GROUPS_ENU)
            groups.emplace_back(reinterpret_cast<const char*>(m->data.data()) + 12, m->U32(8));
        if (m->code == PRJ_ENUM_GROUPS_END) break;
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"Startup", "Source", "Extra"}));
    EXPECT_EQ(c.Command(PRJ_ACTIVE_FILES, u32le(0)).U32(8), 4u);
    EXPECT_EQ(c.Command(PRJ_DEL_FILE, prjdata({"Extra", "extra.c"})).Status(), 0u);
    EXPECT_EQ(c.Command(PRJ_ACTIVE_FILES, u32le(0)).U32(8), 3u);
}

TEST(SimBuild, FlashDownloadNeedsAnImageAndReportsProgress) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    load(c, example_project());
    EXPECT_EQ(c.Command(PRJ_FLASH_DOWNLOAD).Status(), 0u);
    auto failed = c.Until(PRJ_FLASH_DOWNLOAD);
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->Status(), 0u);
    EXPECT_NE(failed->Detail().find("build the project first"), std::string::npos) << failed->Detail();

    ASSERT_EQ(run_build(c, PRJ_BUILD).code, std::optional<uint32_t>(BUILD_COMPLETE_OK));
    EXPECT_EQ(c.Command(PRJ_FLASH_DOWNLOAD).Status(), 0u);
    std::vector<Msg> steps;
    auto done = c.Until(PRJ_FLASH_DOWNLOAD, 3000, &steps);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->Status(), 0u);
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps.front().Word(), uint32_t(PRJ_PBAR_INIT));
    EXPECT_EQ(steps.back().Word(), uint32_t(PRJ_PBAR_STOP));
    uint32_t last_set = 0;
    for (const auto& s : steps) {
        if (s.Word() == PRJ_PBAR_SET) last_set = s.U32(8);
    }
    EXPECT_EQ(last_set, 100u);
}

}  // namespace
}  // namespace rako::simtest
