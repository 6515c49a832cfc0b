// Builds that must fail or stay responsive: edits a build must see, what a
// compiler and linker refuse, and floods of directives and warnings that
// must neither stall the server nor pile up in memory.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "sim_harness.h"

namespace rako::simtest {
namespace {

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point t) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// A copy of the example project in a folder of its own.
struct ExampleCopy {
    ExampleCopy() : project(Files{{"placeholder", ""}}) {
        std::filesystem::copy(
            std::filesystem::path(example_project()).parent_path(), Dir(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::path Dir() const { return project.Path("placeholder").parent_path(); }
    std::string Dr2() const { return (Dir() / "blinky.dr2").string(); }
    TempProject project;
};

TEST(SimBuildFaults, HeaderEditIsSeenByTheNextBuild) {
    ExampleCopy copy;
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    load(c, copy.Dr2());
    ASSERT_EQ(run_build(c, PRJ_BUILD).code, std::optional<uint32_t>(BUILD_COMPLETE_OK));
    std::ofstream(copy.Dir() / "src/led.h", std::ios::app) << "#error led.h is broken\n";
    BuildRun run = run_build(c, PRJ_BUILD);
    EXPECT_EQ(run.code, std::optional<uint32_t>(BUILD_COMPLETE_ERRORS));
    EXPECT_TRUE(run.HasLine("\"blinky.elf\" - 2 Error(s), 0 Warning(s).")) << "both sources include it";
}

TEST(SimBuildFaults, RemovedFileIsNoLongerLinked) {
    ExampleCopy copy;
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    load(c, copy.Dr2());
    ASSERT_EQ(run_build(c, PRJ_BUILD).code, std::optional<uint32_t>(BUILD_COMPLETE_OK));
    ASSERT_EQ(c.Command(PRJ_DEL_FILE, prjdata({"Source", "src/led.c"})).Status(), 0u);
    BuildRun run = run_build(c, PRJ_BUILD);
    EXPECT_EQ(run.code, std::optional<uint32_t>(BUILD_COMPLETE_ERRORS));
    EXPECT_TRUE(run.HasLine("error: undefined symbol led_init (referred from src/main.c)"));
    EXPECT_FALSE(run.HasLine("'Blinky Simulator' is up to date."));
}

// What a compiler or linker refuses fails the build; what they accept builds.
TEST(SimBuildFaults, SourcesAreCheckedAsACompilerChecksThem) {
    struct Case {
        std::string main_c;
        uint32_t code;
        const char* line;
    };
    std::string long_plain_line = "int x;\nint main(void)\n{\n  x = 0";
    for (int i = 0; i < 25000; ++i) long_plain_line += " + 1";
    long_plain_line += ";\n  return 0;\n}\n";
    const Case cases[] = {
        {"int main(void)\n{\n  missing();\n  return 0;\n}\n", BUILD_COMPLETE_ERRORS,
         "error: undefined symbol missing (referred from main.c)"},
        {"root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n", BUILD_COMPLETE_ERRORS,
         "main.c(1): error: expected ';' after top-level declaration"},
        {"int main(void)\n{\n  return 0; @\n}\n", BUILD_COMPLETE_ERRORS, "main.c(3): error: stray '@' in program"},
        {"42 is not a declaration;\nint main(void) { return 0; }\n", BUILD_COMPLETE_ERRORS,
         "main.c(1): error: expected declaration before '4'"},
        {"int main(void)\n{\n  return 0;\n", BUILD_COMPLETE_ERRORS, "main.c(3): error: expected '}' at end of input"},
        // A function-like macro is no call; a long line without macros is no expansion.
        {"#define SQ(v) ((v) * (v))\nint x;\nint main(void)\n{\n  x = SQ(3);\n  return 0;\n}\n", BUILD_COMPLETE_OK,
         "\"t.elf\" - 0 Error(s), 0 Warning(s)."},
        {long_plain_line, BUILD_COMPLETE_OK, "\"t.elf\" - 0 Error(s), 0 Warning(s)."},
    };
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    for (const auto& k : cases) {
        TempProject p({{"t.dr2", k_project_head}, {"main.c", k.main_c}, {"boot.s", k_boot}});
        load(c, p.Path("t.dr2").string());
        BuildRun run = run_build(c, PRJ_BUILD);
        std::string shown = k.main_c.substr(0, 80);
        EXPECT_EQ(run.code, std::optional<uint32_t>(k.code)) << shown;
        EXPECT_TRUE(run.HasLine(k.line)) << shown << "\nwanted: " << k.line;
    }
}

#ifndef _WIN32
// A project or source that is a symlink loop cannot be read, for a reason
// of its own: it is no missing file.
TEST(SimBuildFaults, SymlinkLoopsFailWithTheirReason) {
    TempProject p({{"t.dr2", k_project_head}, {"boot.s", k_boot}});
    for (const char* name : {"main.c", "loop.dr2"}) {
        std::filesystem::create_symlink(p.Path(std::string(name) + ".other"), p.Path(name));
        std::filesystem::create_symlink(p.Path(name), p.Path(std::string(name) + ".other"));
    }
    const std::string reason = "Too many levels of symbolic links";
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    std::string loop = p.Path("loop.dr2").string();
    ASSERT_EQ(c.Command(PRJ_LOAD, cat({u32le(uint32_t(loop.size() + 1)), u32le(0), text0(loop)})).Status(), 0u);
    auto refused = c.Until(PRJ_LOAD);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Status(), uint32_t(DR_STATUS_FAILED));
    EXPECT_EQ(refused->Detail(), "Cannot load project '" + loop + "': " + reason);
    load(c, p.Path("t.dr2").string());
    BuildRun run = run_build(c, PRJ_BUILD);
    EXPECT_EQ(run.code, std::optional<uint32_t>(BUILD_COMPLETE_ERRORS));
    EXPECT_TRUE(run.HasLine("main.c: error: cannot open source file: " + reason));
}
#endif

// A flood's source takes seconds under the sanitizers.
constexpr int kFloodWaitMs = 60000;

// The build is answered at once and works a source at a time: another
// request is answered while a flood builds.
void expect_served_during_build(SimClient& c, const std::string& dr2, const std::string& wanted_line) {
    load(c, dr2);
    auto start = Clock::now();
    ASSERT_EQ(c.Command(PRJ_BUILD).Status(), 0u);
    long answered = ms_since(start);
    Msg version = c.Command(GEN_GET_VERSION);
    long served = ms_since(start);
    std::vector<std::string> lines;
    std::optional<uint32_t> code;
    while (auto m = c.Next(kFloodWaitMs)) {
        if (m->code == PRJ_BUILD_OUTPUT) lines.push_back(m->Output());
        if (m->code == PRJ_BUILD_COMPLETE) {
            code = m->U32(4);
            break;
        }
    }
    std::printf("build answered after %ld ms, another request after %ld ms, ended after %ld ms, %zu lines\n", answered,
                served, ms_since(start), lines.size());
    EXPECT_EQ(version.U32(8), 207u);
    EXPECT_LT(answered, 200);
    EXPECT_LT(served, 1000);
    EXPECT_TRUE(std::find(lines.begin(), lines.end(), wanted_line) != lines.end()) << wanted_line;
    EXPECT_EQ(code, std::optional<uint32_t>(BUILD_COMPLETE_ERRORS));
}

TEST(SimBuildFaults, ConditionFloodEndsAtTheBuildBudget) {
    std::string macro = "#define M 1";
    while (macro.size() < 60000) macro += "+1";
    std::string source = macro + "\n";
    for (int i = 0; i < 10000; ++i) source += "#if M\n#endif\n";
    source += "int main(void) { return 0; }\n";
    TempProject p({{"t.dr2", k_project_head}, {"main.c", source}, {"boot.s", k_boot}});
    SimProcess sim({"--pace-ms=0"});
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    // The line names the #if where the budget ran out.
    load(c, p.Path("t.dr2").string());
    BuildRun run = run_build(c, PRJ_BUILD, kFloodWaitMs);
    auto hit = std::find_if(run.lines.begin(), run.lines.end(), [](const std::string& l) {
        return l.find("error: preprocessing limit reached") != std::string::npos;
    });
    ASSERT_NE(hit, run.lines.end());
    expect_served_during_build(c, p.Path("t.dr2").string(), *hit);
}

TEST(SimBuildFaults, WarningFloodIsCappedAndSentAsItIsMade) {
    std::string header;
    while (header.size() < 3u << 20) header += "#warning w\n";
    std::string main_c =
        "#include \"w.h\"\n#include \"w.h\"\n#include \"w.h\"\n#include \"w.h\"\nint main(void) { return 0; }\n";
    std::string project = std::string(k_project_head) + "file = more.c\n";
    TempProject p(
        {{"t.dr2", project}, {"main.c", main_c}, {"w.h", header}, {"boot.s", k_boot}, {"more.c", "#error stop\n"}});
    SimProcess sim({"--pace-ms=0"});
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    expect_served_during_build(c, p.Path("t.dr2").string(), "more.c(1): error: stop");
    load(c, p.Path("t.dr2").string());
    BuildRun run = run_build(c, PRJ_BUILD, kFloodWaitMs);
    size_t shown = std::count_if(run.lines.begin(), run.lines.end(),
                                 [](const std::string& l) { return l.find("): warning: w") != std::string::npos; });
    EXPECT_EQ(shown, 100u);
    uint64_t total = 4 * (header.size() / 11);
    EXPECT_TRUE(run.HasLine("main.c: warning: " + std::to_string(total - 100) + " more warning(s) not shown"));
    EXPECT_TRUE(run.HasLine("\"t.elf\" - 1 Error(s), " + std::to_string(total) + " Warning(s)."));
}

}  // namespace
}  // namespace rako::simtest
