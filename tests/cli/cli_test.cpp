// rako as CI jobs and scripts run it: exit codes, printed results, JSON
// lines, one connection per script, and what Ctrl+C and a dying IDE leave.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "json_line.h"
#include "platform/platform.h"
#include "process_tools.h"
#include "rako_process.h"

namespace rako::test {
namespace {

namespace fs = std::filesystem;

// The match is case-sensitive and may start anywhere, so callers put "\n" into the part when they
// need it pinned to the start or end of a line.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Counts overlapping matches too, because the search resumes one character after the last hit:
// "aa" in "aaa" gives 2. Tests use it where a message must appear an exact number of times, which
// contains() cannot tell.
size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A null value removes the variable. On Windows that is done by storing an empty value, which
// _putenv_s treats as removal, so there "" and null mean the same; on POSIX "" leaves the variable
// set but empty. The change affects this whole test process and stays until the next call.
void set_env(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

// Listening on port 0 lets the system pick an unused port, whose number is then read back. The
// socket is closed before returning so that an IDE can bind the port, or so that a test can count
// on nothing listening there. The number is not reserved after that.
int free_port() {
    platform::Socket s = platform::listen_loopback(0);
    int port = platform::local_port(s);
    platform::close_socket(s);
    return port;
}

#ifdef _WIN32
// GoogleTest skips tests whose name starts with DISABLED_ but still compiles them, so the bodies
// of these tests must build on Windows as well.
#  define POSIX_ONLY(name) DISABLED_##name
#else
#  define POSIX_ONLY(name) name
#endif

// Gives each test its own copy of the example project, so that a test can break or extend the
// sources without affecting another. The process id and the test name in the folder name keep
// parallel test runs apart.
class Cli : public ::testing::Test {
  protected:
    // Clearing RAKO_IDE here, not in TearDown, is what keeps a test that sets it from influencing
    // the next one in the same process.
    void SetUp() override {
        // rako launches the simulated IDE built beside it unless told otherwise.
        set_env("RAKO_IDE", nullptr);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();
        // Parameterised tests have names such as "RunPrintsWhereTheTargetStopped/Symbol". Left in,
        // the slash would ask for a folder inside one that does not exist, and the copy below
        // would fail.
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = fs::temp_directory_path() / ("rako_cli_project_" + std::to_string(own_process_id()) + "_" + name);
        // An earlier process with the same id may have left this folder behind, and the copy fails
        // on files that already exist.
        fs::remove_all(dir_);
        fs::copy(RAKO_EXAMPLE_PROJECT_DIR, dir_, fs::copy_options::recursive);
    }
    void TearDown() override {
        // With an error code remove_all does not throw, so a file that cannot be deleted does not
        // turn a passed test into a failed one.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Project() const { return (dir_ / "blinky.dr2").string(); }
    // The text goes right behind the last byte of the file, so it starts a new line only because
    // the example sources end with a line break. The temporary stream is closed at the end of the
    // statement, so the change is on disk before rako is started.
    void AppendSource(const std::string& relative, const std::string& text) {
        std::ofstream(dir_ / relative, std::ios::app) << text;
    }
    // A project whose build takes seconds (150 files, one output line each).
    std::string SlowProject() {
        // The project file stays open while the sources are written, so that each "file =" line
        // lands in the one [group Source]. It is closed on return, before the caller can use the
        // path. Tests take "compiling f1.c" as the sign that the build is under way and a missing
        // "compiling f150.c" as the sign that it did not run to its end.
        fs::path big = dir_ / "big";
        fs::create_directories(big / "src");
        std::ofstream dr2(big / "big.dr2");
        dr2 << "[project]\nname = Big\n\n[group Source]\nfile = src/main.c\n";
        std::ofstream(big / "src/main.c") << "int main(void)\n{\n    while (1) {\n    }\n}\n";
        for (int i = 1; i <= 150; ++i) {
            dr2 << "file = src/f" << i << ".c\n";
            std::ofstream(big / ("src/f" + std::to_string(i) + ".c")) << "int f" << i << "(void) { return 1; }\n";
        }
        return (big / "big.dr2").string();
    }

    // The simulated IDE started as a user starts it; its port, or 0.
    int StartIde(Program& ide, const std::vector<std::string>& extra = {}) {
        // Returns 0 both when the program cannot be started and when it does not listen after 1000
        // tries 10 ms apart, about 10 s. On success the process is the caller's to end with
        // end_program; rako itself must leave it running, as it did not launch it.
        const int port = free_port();
        std::vector<std::string> args = {RAKO_SIM_PROGRAM, "-j0", "-s" + std::to_string(port)};
        args.insert(args.end(), extra.begin(), extra.end());
        if (!start_program(args, ide)) return 0;
        for (int i = 0; i < 1000; ++i) {  // until it listens
            // The probe is a real connection that is closed at once, so the IDE sees one client
            // come and go before rako connects.
            platform::Socket probe = platform::connect_loopback(port);
            if (probe != platform::kNoSocket) {
                platform::close_socket(probe);
                return port;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }

    fs::path dir_;
};

// Each expected text is searched with its line break, so extra words at the end of a line fail the
// test. The empty standard error shows that a clean build reports nothing there.
TEST_F(Cli, CleanBuildExitsZeroWithItsLines) {
    Ran r = run_rako({"build", Project()});
    EXPECT_EQ(r.exit, 0) << r.err;
    for (const char* line : {"Build target 'Blinky Simulator'", "compiling main.c...", "linking...",
                             "\"blinky.elf\" - 0 Error(s), 0 Warning(s).", "build: ok, 0 errors, 0 warnings"})
        EXPECT_TRUE(contains(r.out, std::string(line) + "\n")) << line << "\n" << r.out;
    EXPECT_EQ(r.err, "");
}

// The exit codes tell a script who is at fault: 1 when the work itself failed, 2 for a bad command
// line or script, 3 when there is no IDE to talk to, 4 when the connection was lost, and 128 plus
// the signal number when rako was interrupted.
TEST_F(Cli, BuildWithAnErrorExitsOneAndPrintsTheErrorLineAndTheErrorRecord) {
    AppendSource("src/led.c", "#error broken on purpose\n");
    Ran r = run_rako({"build", "--rebuild", dir_.string()});  // the folder holding the .dr2
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(contains(r.out, "src/led.c(17): error: broken on purpose\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Target not created.")) << r.out;
    EXPECT_TRUE(contains(r.err, "the build failed: 1 error, 0 warnings")) << r.err;
    EXPECT_TRUE(contains(r.err, "command PRJ_BUILD_COMPLETE, remote status DR_STATUS_BUILD_FAILED")) << r.err;
    EXPECT_TRUE(contains(r.err, "Build failed with errors")) << r.err;
}

// The summary also fixes the wording of the counts: "0 errors" but "1 warning", singular for one.
TEST_F(Cli, WarningsLetTheBuildSucceedAndAreCounted) {
    AppendSource("src/main.c", "#warning check this\n");
    Ran r = run_rako({"build", Project()});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "warning: check this")) << r.out;
    EXPECT_TRUE(contains(r.out, "build: warnings, 0 errors, 1 warning\n")) << r.out;
}

// --target does not switch the IDE to another target; it names the one the caller expects. On a
// mismatch the build is cancelled, which the missing "linking..." shows, so that a job does not go
// on with the wrong program.
TEST_F(Cli, BuildForAnotherTargetIsCancelledAndFails) {
    Ran wrong = run_rako({"build", Project(), "--target", "Blinky Hardware"});
    EXPECT_EQ(wrong.exit, 1);
    EXPECT_TRUE(contains(wrong.err, "the IDE builds target 'Blinky Simulator', not 'Blinky Hardware'")) << wrong.err;
    EXPECT_FALSE(contains(wrong.out, "linking...")) << wrong.out;

    Ran right = run_rako({"build", Project(), "--target", "Blinky Simulator"});
    EXPECT_EQ(right.exit, 0) << right.err;
}

TEST_F(Cli, FlashBuildsThenDownloadsWithItsProgress) {
    Ran r = run_rako({"flash", Project()});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "build: ok")) << r.out;
    EXPECT_TRUE(contains(r.out, "flash: downloaded\n")) << r.out;
    // Piped, each step of the progress once, as a plain line.
    EXPECT_EQ(count_of(r.err, "Flash download: Programming...\n"), 1u) << r.err;

    // The folder is the one the first run has just built, yet the download is refused: a build
    // made in the first run's IDE does not count for the IDE that the second run launches.
    Ran unbuilt = run_rako({"flash", Project(), "--no-build"});
    EXPECT_EQ(unbuilt.exit, 1);
    EXPECT_TRUE(contains(unbuilt.err, "remote status DR_STATUS_FLASH_DOWNLOAD")) << unbuilt.err;
}

TEST_F(Cli, JsonOutputIsOneObjectPerLine) {
    const std::string script = "load " + Project() +
                               "\nrun --break led_toggle\nread blinks &blinks\nmem &blinks 20\nregs\nstack\n"
                               "read no_such_variable\n";
    Ran r = run_rako({"--json", "script", "-"}, script);
    EXPECT_EQ(r.exit, 1) << r.err;
    std::map<std::string, int> types;
    bool saw_value = false, saw_stop = false, saw_error = false;
    for (const std::string& line : r.OutLines()) {
        auto obj = parse_json_line(line);
        ASSERT_TRUE(obj) << "not one JSON object: " << line;
        // This has to end the test, since at() in the next line would throw on a missing key. The
        // lookups with [] further down are different: a missing key reads as 0 or an empty string
        // there and simply fails its comparison.
        ASSERT_TRUE(obj->strings.count("type")) << line;
        const std::string& type = obj->strings.at("type");
        ++types[type];
        EXPECT_EQ(obj->numbers["schema"], 1) << line;
        // Results name their script step and line; addresses and core
        // registers are hex strings alike.
        const bool result = type != "progress" && type != "error";
        // These checks have the form "not A, or B", that is, if A then B. Progress lines are
        // exempt from naming a step; errors name their step but are exempt from carrying
        // script_line as a number.
        EXPECT_TRUE(type == "progress" || contains(obj->strings["step"], "stdin:")) << line;
        EXPECT_TRUE(!result || obj->numbers["script_line"] > 0) << line;
        EXPECT_TRUE(!obj->strings.count("address") || obj->strings["address"].rfind("0x", 0) == 0) << line;
        EXPECT_TRUE(type != "register" || obj->strings["kind"] != "core" || obj->strings.count("value")) << line;
        if (type == "value" && obj->strings["expression"] == "blinks") {
            saw_value = true;
            // The target has stopped at its first arrival in led_toggle, before the counter has
            // gone up.
            EXPECT_EQ(obj->numbers["value"], 0) << line;
            EXPECT_EQ(obj->strings["value_type"], "uint") << line;
        }
        if (type == "stop") {
            saw_stop = true;
            EXPECT_EQ(obj->strings["function"], "led_toggle") << line;
            EXPECT_EQ(obj->strings["reason"], "EXEC") << line;
            EXPECT_EQ(obj->strings["cause"], "breakpoint") << line;
        }
        if (type == "error") {
            saw_error = true;
            EXPECT_EQ(obj->strings["step"], "stdin:7: read") << line;
            EXPECT_EQ(obj->strings["remote_status"], "DR_STATUS_NOT_FOUND") << line;
            EXPECT_EQ(obj->numbers["exit"], 1) << line;
        }
    }
    // The checks inside the loop run only if a line of their kind turns up, so without these flags
    // an output that lacks them would pass.
    EXPECT_TRUE(saw_value && saw_stop && saw_error) << r.out;
    EXPECT_EQ(types["memory"], 2) << r.out;  // 20 bytes: two rows
    EXPECT_GT(types["build-line"], 0);
    EXPECT_GT(types["register"], 0);
    EXPECT_EQ(types["frame"], 3) << r.out;  // led_toggle, main, Reset_Handler
}

// The expected stop text ends with the opening bracket after the function name, so what stands
// inside the brackets is left open.
struct BreakCase {
    const char* name;
    const char* location;
    const char* stop;
};

// GoogleTest finds this overload through the namespace of the type and prints the location in its
// messages; without it the raw bytes of the struct would be shown.
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.location; }

// Joins the project folder and helpers of Cli with a parameter, so that each break location runs
// as a separate test with a fresh copy of the project.
class CliBreakpoint : public Cli, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(CliBreakpoint, RunPrintsWhereTheTargetStopped) {
    Ran r = run_rako({"run", Project(), "--break", GetParam().location, "--timeout", "20"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(contains(r.out, GetParam().stop)) << r.out;
}

// The last argument turns the name field into the end of the test's name, as in
// "RunPrintsWhereTheTargetStopped/Symbol". GoogleTest requires these names to be unique and made
// of letters and digits, so they cannot hold spaces.
INSTANTIATE_TEST_SUITE_P(Locations, CliBreakpoint,
                         ::testing::Values(BreakCase{"Symbol", "led_toggle", "stopped at src/led.c:14 in led_toggle ("},
                                           BreakCase{"FileLine", "main.c:23", "stopped at src/main.c:23 in main ("}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Cli, BreakpointNotReachedInTimeExitsOne) {
    // main loops for ever: its return never runs.
    Ran r = run_rako({"run", Project(), "--break", "main.c:28", "--timeout", "0.5"});
    // Running out of time is a failure only because a breakpoint was asked for. A run without
    // --break and with the same time limit exits 0. In both cases the target is halted and the
    // stop is printed.
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(contains(r.err, "the breakpoint was not reached within 0.5 s")) << r.err;
    EXPECT_TRUE(contains(r.out, ": halted\n")) << r.out;
}

TEST_F(Cli, RunShowsWhatTheTargetPrintsUnlessToldNotTo) {
    // No breakpoint is given, so the run lasts the full half second and ends with a halt. That is
    // long enough for the start message and the first blink, the two texts compared below.
    Ran shown = run_rako({"--json", "run", Project(), "--timeout", "0.5"});
    EXPECT_EQ(shown.exit, 0) << shown.err;
    std::vector<std::string> texts;
    for (const std::string& line : shown.OutLines())
        if (auto obj = parse_json_line(line); obj && obj->strings["type"] == "output") {
            EXPECT_EQ(obj->numbers["channel"], 0) << line;
            texts.push_back(obj->strings["text"]);
        }
    ASSERT_GE(texts.size(), 2u) << shown.out;
    EXPECT_EQ(texts[0], "Blinky started");
    EXPECT_EQ(texts[1], "blink 1");

    // --no-output silences both the serial output and the agent's messages, but the line that
    // tells where the target halted must remain, as it is the result of the command.
    Ran quiet = run_rako({"run", Project(), "--timeout", "0.5", "--no-output"});
    EXPECT_EQ(quiet.exit, 0) << quiet.err;
    EXPECT_FALSE(contains(quiet.out, "blink 1")) << quiet.out;
    EXPECT_FALSE(contains(quiet.out, "[agent]")) << quiet.out;
    EXPECT_TRUE(contains(quiet.out, ": halted\n")) << quiet.out;
}

TEST_F(Cli, RunShowsTheAgentsMessagesInOrderUpToTheStop) {
    // The program's message with a tab and a byte that is not UTF-8 in it.
    const fs::path main_c = dir_ / "src/main.c";
    std::stringstream source;
    source << std::ifstream(main_c, std::ios::binary).rdbuf();
    std::string text = source.str();
    const std::string call = "vnt_message(\"blink\");";
    // Must end the test if the call is not in the source, because replace() throws when given npos
    // as its position.
    ASSERT_NE(text.find(call), std::string::npos);
    // The doubled backslash puts the two characters \t into the C source, so the tab arises when
    // the target program prints. The byte FF goes in raw and is not valid UTF-8, while C3 A9 is a
    // valid two-byte character that must come through unharmed.
    text.replace(text.find(call), call.size(), "vnt_message(\"blink\\t\xFF \xC3\xA9\");");
    // Binary mode keeps the line ends and the odd byte exactly as they were put together above.
    std::ofstream(main_c, std::ios::binary | std::ios::trunc) << text;

    // Halted when the time is up: every message from the start's to the
    // stop's, none lost, before the stop.
    Ran json = run_rako({"--json", "run", Project(), "--timeout", "0.5"});
    EXPECT_EQ(json.exit, 0) << json.err;
    std::vector<std::string> texts;
    std::vector<double> sequences;
    bool stop_seen = false;
    for (const std::string& line : json.OutLines()) {
        auto obj = parse_json_line(line);
        ASSERT_TRUE(obj) << line;
        if (obj->strings["type"] == "stop") stop_seen = true;
        if (obj->strings["type"] != "agent-message") continue;
        EXPECT_FALSE(stop_seen) << "after the stop: " << line;
        texts.push_back(obj->strings["text"]);
        sequences.push_back(obj->numbers["sequence"]);
    }
    // Three is the least that lets the first, second and last message be looked at as separate
    // ones: the start, one from the program, and the halt.
    ASSERT_GE(texts.size(), 3u) << json.out;
    EXPECT_EQ(texts.front(), "agent: target running");
    EXPECT_EQ(texts[1], "blink\t\xEF\xBF\xBD \xC3\xA9");  // U+FFFD for the stray byte
    EXPECT_EQ(texts.back().rfind("agent: target halted at 0x", 0), 0u) << texts.back();
    // Each number must be one above the last, so a lost message shows as a gap (4, 6) and a
    // swapped pair as a step back.
    for (size_t i = 1; i < sequences.size(); ++i) EXPECT_EQ(sequences[i], sequences[i - 1] + 1) << json.out;

    // At a breakpoint, for people: marked apart from serial output, control
    // characters and stray bytes as '.'.
    Ran plain = run_rako({"run", Project(), "--break", "delay"});
    EXPECT_EQ(plain.exit, 0) << plain.err;
    const size_t started = plain.out.find("[agent] agent: target running\n");
    // Traced through, "blink", tab, FF, space, C3 A9 becomes "blink" with two dots, one for the
    // tab and one for the stray byte, then the space and the untouched character.
    const size_t message = plain.out.find("\n[agent] blink.. \xC3\xA9\n");
    const size_t halted = plain.out.find("\n[agent] agent: target halted at 0x");
    const size_t stop = plain.out.find("\nstopped at src/main.c:");
    EXPECT_NE(started, std::string::npos) << plain.out;
    EXPECT_NE(message, std::string::npos) << plain.out;
    EXPECT_NE(stop, std::string::npos) << plain.out;
    // A missing halt message needs no check of its own: npos is the largest value and cannot be
    // less than stop. The stop does need the check above, since npos there would let this
    // comparison pass.
    EXPECT_LT(halted, stop) << plain.out;
}

// Nothing has run the target, so blinks still has its start value 0. The last argument shows that
// a whole expression is evaluated as one: 3 * 2 + 1 = 7.
TEST_F(Cli, ReadPrintsTheVariables) {
    Ran r = run_rako({"read", Project(), "max_delay", "blinks", "max_delay * 2 + 1"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "max_delay = 3\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "blinks = 0\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "max_delay * 2 + 1 = 7\n")) << r.out;
}

// rako_ide is the value of RAKO_IDE for the case; null means that the variable is not set.
struct NoIdeCase {
    const char* name;
    std::vector<std::string> args;
    const char* rako_ide;
    std::string message;
};

TEST_F(Cli, NoIdeGivesExitThreeWithAClearMessage) {
    const std::string port = std::to_string(free_port());
    const NoIdeCase cases[] = {
        {"nothing on the port",
         {"--port", port, "build", Project()},
         nullptr,
         "cannot connect to an IDE at 127.0.0.1:" + std::string(port) + ": nothing accepts connections there"},
        {"no such program", {"--ide", (dir_ / "no-ide").string(), "build"}, nullptr, "cannot launch the IDE"},
        {"RAKO_IDE names no program", {"build", Project()}, "no-such-ide-program", "there is no 'no-such-ide-program'"},
    };
    for (const NoIdeCase& c : cases) {
        // Set anew for each case, also when it is null, so that a value from the case before does
        // not stay in force.
        set_env("RAKO_IDE", c.rako_ide);
        Ran r = run_rako(c.args);
        EXPECT_EQ(r.exit, 3) << c.name << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << c.name << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.name;
    }
}

TEST_F(Cli, BadCommandLinesExitTwoWithoutAnIde) {
    // Each entry is wrong in a way that can be seen without an IDE: nothing to do, an unknown
    // command, options that exclude each other, a negative time, a word for a number, a port above
    // 65535, a missing argument or a missing file.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"build", Project(), "--rebuild", "--clean"},
        {"run", Project(), "--timeout", "-1"},
        {"mem", Project(), "0x20000000", "many"},
        {"--port", "70000", "build"},
        {"read"},
        {"load"},
        {"build", (dir_ / "missing.dr2").string()},
        {"script", (dir_ / "no-script").string()},
    };
    // Nothing may be launched: RAKO_IDE names a program that does not exist.
    set_env("RAKO_IDE", "no-such-ide-program");
    for (const auto& args : cases) {
        Ran r = run_rako(args);
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_EQ(r.exit, 2) << shown << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, "rako: ")) << shown;
        // Together with exit status 2 this shows that the arguments were checked before the
        // launch; an attempt to launch would have failed with status 3 and this message.
        EXPECT_FALSE(contains(r.err, "cannot launch")) << shown;
    }
}

// Shared by the tests for usage mistakes and for failures in the target. The latter use the word
// PROJECT as an argument of its own, which is replaced by the path of the project file.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;  // DIR stands for the test's folder
    std::string message;
};

TEST_F(Cli, MistakesOnTheCommandLineSayWhatIsWrongBeforeAnythingRuns) {
    const UsageCase cases[] = {
        {"missing project file", {"load", "/nonexistent"}, "there is no project file '/nonexistent'"},
        {"not a project", {"load", "DIR/src/main.c"}, "'DIR/src/main.c' is not a PROJECT"},
        {"mistyped project folder", {"read", "DIR/projct", "blinks"}, "there is no project file 'DIR/projct'"},
        {"mistyped folder where only a project goes", {"build", "DIR/projct"}, "there is no project file"},
        {"log file that cannot be written",
         {"--log", "DIR/no-folder/traffic.log", "version"},
         "--log: cannot write to 'DIR/no-folder/traffic.log': No such file or directory"},
    };
    set_env("RAKO_IDE", "no-such-ide-program");
    for (const UsageCase& c : cases) {
        std::vector<std::string> args;
        std::string message = c.message;
        for (std::string a : c.args) {
            // Replaced only at the start of an argument: "DIR/projct" becomes the test's folder
            // followed by "/projct". In the message the first DIR is replaced wherever it stands,
            // since it is usually inside quotes.
            if (a.rfind("DIR", 0) == 0) a = dir_.string() + a.substr(3);
            args.push_back(a);
        }
        if (size_t at = message.find("DIR"); at != std::string::npos) message.replace(at, 3, dir_.string());
        Ran r = run_rako(args);
        EXPECT_EQ(r.exit, 2) << c.name << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, message)) << c.name << "\n" << r.err;
        EXPECT_FALSE(contains(r.err, "cannot launch")) << c.name;
    }
    // Under --json a bad command line is a JSON line too.
    Ran json = run_rako({"--json", "--port", "99999", "version"});
    EXPECT_EQ(json.exit, 2);
    // With --json the error record goes to standard output, where a program reading the results
    // will find it. Only the first line is parsed.
    auto obj = parse_json_line(json.out.substr(0, json.out.find('\n')));
    ASSERT_TRUE(obj) << json.out;
    EXPECT_EQ(obj->strings["type"], "error");
    EXPECT_EQ(obj->numbers["exit"], 2);
}

// These command lines are well formed and the mistake comes out only when the IDE is asked, so the
// status is 1 and not 2.
TEST_F(Cli, FailuresInTheTargetSayWhatIsWrong) {
    const UsageCase cases[] = {
        {"breakpoint on a line without code",
         {"run", "PROJECT", "--break", "main.c:27"},
         "cannot set a breakpoint at 'main.c:27': there is no code at that line"},
        {"memory that is not there",
         {"mem", "PROJECT", "0x50000000", "4"},
         "target memory at 0x50000000 cannot be read: the IDE answers with memory access error 1 there"},
    };
    for (const UsageCase& c : cases) {
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(a == "PROJECT" ? Project() : a);
        Ran r = run_rako(args);
        EXPECT_EQ(r.exit, 1) << c.name << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, c.message)) << c.name << "\n" << r.err;
    }
}

TEST_F(Cli, WritesToMemoryAndRegistersAreReadBackAndCheckedAgainstTheirType) {
    const std::string script = "load " + Project() +
                               "\nmem write &blinks 7 0 0 0\nread blinks\nreg set XTAL 0x7A1200\nreg set AIN1 2.5\n"
                               "reg set XTAL -1\nmem write 0x50000000 1\n";
    Ran r = run_rako({"script", "--keep-going", "-"}, script);
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_TRUE(contains(r.out, "wrote 4 bytes at 0x20000000\nblinks = 7\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "XTAL = 8000000\nAIN1 = 2.5\n")) << r.out;
    EXPECT_TRUE(contains(r.err, "stdin:6: reg: register XTAL holds a ulong: '-1' does not fit it")) << r.err;
    EXPECT_TRUE(contains(r.err, "stdin:7: mem: target memory at 0x50000000 cannot be written")) << r.err;

    // Mistakes that need no target to be found: 256 does not fit a byte, a write without bytes, a
    // value given to get, and a word where a number belongs. They give status 2, unlike the
    // refused writes above.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"mem", "write", "0x20000000", "256"},
                                               {"mem", "write", "0x20000000"},
                                               {"reg", "get", "XTAL", "1"},
                                               {"reg", "set", "XTAL", "many"}}) {
        Ran usage = run_rako(bad);
        EXPECT_EQ(usage.exit, 2) << bad[0] << " " << bad[1] << "\n" << usage.err;
    }
}

TEST_F(Cli, ScriptOfSeveralStepsUsesOneConnection) {
    // The comment line and the blank line check that a script may contain both. The breakpoint is
    // set by the first run only; the second run, without --break, relies on its still being there.
    std::ofstream(dir_ / "steps.rako") << "# load once, then work in the same IDE\n"
                                       << "load \"" << Project() << "\"\n"
                                       << "build\n"
                                       << "run --break led_toggle\n"
                                       << "step --over\n"
                                       << "read led_state toggles\n"
                                       << "\n"
                                       << "run\n"
                                       << "read blinks\n"
                                       << "mem &blinks 4\n";
    Ran r = run_rako({"--trace", "script", (dir_ / "steps.rako").string()});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(count_of(r.err, "rako: launching "), 1u) << r.err;
    EXPECT_EQ(count_of(r.err, "rako: closing the connection"), 1u) << r.err;
    EXPECT_EQ(count_of(r.err, "CDr3Client::PRJ_LOAD()"), 2u);  // entry and exit of one load
    // Each step sees what the earlier ones left in the IDE.
    EXPECT_TRUE(contains(r.out, "stopped at src/led.c:15 in led_toggle (")) << r.out;
    EXPECT_TRUE(contains(r.out, "led_state = 1\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "toggles = 0\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "blinks = 1\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "0x20000000: 01 00 00 00 ")) << r.out;
}

TEST_F(Cli, ScriptStopsAtTheFirstFailureUnlessToldToGoOn) {
    const std::string script = "load " + Project() + "\nread no_such_variable\nread max_delay\n";
    // Without a file name the script is read from standard input, the same as with "-", as the
    // "stdin:2" in the message shows.
    Ran stops = run_rako({"script"}, script);
    EXPECT_EQ(stops.exit, 1);
    EXPECT_TRUE(contains(stops.err, "rako: stdin:2: read: evaluating 'no_such_variable' failed")) << stops.err;
    EXPECT_TRUE(contains(stops.err, "remote status DR_STATUS_NOT_FOUND")) << stops.err;
    EXPECT_FALSE(contains(stops.out, "max_delay = 3")) << stops.out;

    Ran goes_on = run_rako({"script", "--keep-going", "-"}, script);
    // Going on does not hide the failure: the status stays 1 although the last step succeeded.
    EXPECT_EQ(goes_on.exit, 1);
    EXPECT_TRUE(contains(goes_on.out, "max_delay = 3\n")) << goes_on.out;
}

TEST_F(Cli, ScriptWithABadLineRunsNothing) {
    set_env("RAKO_IDE", "no-such-ide-program");
    Ran r = run_rako({"script", "-"}, "load " + Project() + "\nbuild\nstep --over --out\n");
    EXPECT_EQ(r.exit, 2);
    EXPECT_TRUE(contains(r.err, "stdin:3: step: choose one of --over, --out and --instruction")) << r.err;
}

TEST_F(Cli, AnIdeReachedWithPortKeepsItsDebuggerAndTargetAcrossInvocations) {
    Program ide;
    const int port = StartIde(ide);
    ASSERT_NE(port, 0);
    const std::string at = std::to_string(port);
    Ran first = run_rako({"--port", at, "run", Project(), "--break", "led_toggle"});
    EXPECT_EQ(first.exit, 0) << first.err;
    EXPECT_TRUE(contains(first.out, "stopped at src/led.c:14 in led_toggle (")) << first.out;
    // No PROJECT: the IDE's loaded and built one, still in the debugger
    // where the last command left it: no new download, no reset.
    Ran step1 = run_rako({"--port", at, "--json", "step", "--over"});
    Ran step2 = run_rako({"--port", at, "--json", "step", "--over"});
    EXPECT_EQ(step1.exit, 0) << step1.err;
    EXPECT_EQ(step2.exit, 0) << step2.err;
    // A "debug" line would mean that the debugger was entered anew, and with that a download and a
    // reset.
    EXPECT_FALSE(contains(step1.out, "\"type\":\"debug\"")) << step1.out;
    // Gives the source line of the first stop record, or 0 if there is none. The check against 0
    // below is needed, since comparing the two steps alone would also pass if just one of them had
    // printed no stop.
    auto line_of = [](const Ran& r) {
        for (const std::string& l : r.OutLines())
            if (auto obj = parse_json_line(l); obj && obj->strings["type"] == "stop") return obj->numbers["line"];
        return 0.0;
    };
    EXPECT_NE(line_of(step1), 0);
    EXPECT_NE(line_of(step1), line_of(step2)) << step1.out << step2.out;
    // The breakpoint the first command set is still there.
    Ran again = run_rako({"--port", at, "run"});
    EXPECT_EQ(again.exit, 0) << again.err;
    EXPECT_TRUE(contains(again.out, "in led_toggle (")) << again.out;
    Ran read = run_rako({"--port", at, "read", "blinks"});
    EXPECT_EQ(read.exit, 0) << read.err;
    // Compared in full, so a build or load message in front of the value would fail the test. The
    // value is 1 because the run before it reached led_toggle for the second time.
    EXPECT_EQ(read.out, "blinks = 1\n");
    EXPECT_FALSE(contains(read.out + again.out, "build-line")) << read.out;
    // The IDE must still be alive after all five rako runs have ended; the test started it, so the
    // test ends it.
    EXPECT_FALSE(wait_program(ide, 200)) << "rako ended an IDE it had not launched";
    end_program(ide);
}

// A Windows program gets its command line in the ANSI code page, which
// cannot carry every UTF-8 path; POSIX passes the bytes as they are.
TEST_F(Cli, POSIX_ONLY(JsonKeepsUtf8AndShowsOtherBytesAsReplacementCharacters)) {
    // A project in a folder whose name is not ASCII, and a warning text
    // with a byte that is not UTF-8.
    const fs::path accented = dir_ / "proj \xc3\xa9";
    fs::copy(RAKO_EXAMPLE_PROJECT_DIR, accented, fs::copy_options::recursive);
    std::ofstream(accented / "src/main.c", std::ios::app) << "#warning odd \xff byte\n";
    Ran r = run_rako({"--json", "build", accented.string()});
    EXPECT_EQ(r.exit, 0) << r.err << r.out;
    bool loaded = false, warned = false;
    for (const std::string& line : r.OutLines()) {
        auto obj = parse_json_line(line);
        ASSERT_TRUE(obj) << "not one valid JSON object: " << line;
        // The path must come back byte for byte, which shows that valid UTF-8 is not escaped
        // beyond recognition or replaced along with the stray byte.
        if (obj->strings["type"] == "load") loaded = obj->strings["project"] == (accented / "blinky.dr2").string();
        if (contains(obj->strings["text"], "warning: odd")) {
            warned = true;
            EXPECT_TRUE(contains(obj->strings["text"], "odd \xef\xbf\xbd byte")) << line;
        }
    }
    EXPECT_TRUE(loaded) << r.out;
    EXPECT_TRUE(warned) << r.out;
}

// The rule is a line of the simulator's scenario file: a command, what to do in place of the
// normal answer, and for some actions a text to pass on. Each message must be found in rako's
// standard error.
struct ScenarioCase {
    const char* name;
    const char* rule;  // what the IDE does instead of its usual answer
    std::vector<std::string> args;
    int exit;
    std::vector<std::string> messages;
};

void PrintTo(const ScenarioCase& c, std::ostream* os) { *os << c.rule; }

class CliScenario : public Cli, public ::testing::WithParamInterface<ScenarioCase> {};

TEST_P(CliScenario, FailuresOfTheIdeHaveTheirExitStatusAndRecord) {
    const ScenarioCase& c = GetParam();
    std::ofstream(dir_ / "ide.scenario") << c.rule << "\n";
    Program ide;
    // The scenario file has to be written before the start, as its path is part of the IDE's
    // command line.
    const int port = StartIde(ide, {"--scenario=" + (dir_ / "ide.scenario").string()});
    ASSERT_NE(port, 0);
    std::vector<std::string> args = {"--port", std::to_string(port)};
    for (const std::string& a : c.args) args.push_back(a == "PROJECT" ? Project() : a);
    Ran r = run_rako(args);
    EXPECT_EQ(r.exit, c.exit) << r.err;
    for (const std::string& m : c.messages) EXPECT_TRUE(contains(r.err, m)) << m << "\n" << r.err;
    // Each detail line once, also where two reports of the command said it.
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) {
        // Detail lines are known by the three spaces after "rako:". Each is counted over the whole
        // error output, so one that is printed twice gives 2 and fails.
        if (line.rfind("rako:   ", 0) != 0) continue;
        EXPECT_EQ(count_of(r.err, line + "\n"), 1u) << line << "\n" << r.err;
    }
    end_program(ide);
}

// The cases separate failures that look alike. A closed stream gives 4, but an answer that does
// not come gives 1, as a time-out is reported for the command and not as a lost connection. A
// message box is passed on to the user and leaves a successful build at 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, CliScenario,
    ::testing::Values(
        ScenarioCase{"StreamClosedDuringTheBuild",
                     "PRJ_BUILD close",
                     {"build", "PROJECT"},
                     4,
                     {"rako: build: building: lost the connection to the IDE"}},
        ScenarioCase{"MemoryRefused",
                     "DBG_MEM_READ status NO_MEM_ACCESS Memory is locked by the target",
                     {"mem", "PROJECT", "0x20000000", "4"},
                     1,
                     {"command DBG_MEM_READ, remote status DR_STATUS_NO_MEM_ACCESS", "Memory is locked by the target"}},
        ScenarioCase{"VerificationFails",
                     "DBG_ENTER verify-fail Verify failed at 0x00000104",
                     {"read", "PROJECT", "blinks"},
                     1,
                     {"entering the debugger failed", "DR_STATUS_VERIFY_FAILED", "Verify failed at 0x00000104"}},
        ScenarioCase{"NoAnswerInTime",
                     "GEN_GET_VERSION drop",
                     {"version", "--remote"},
                     1,
                     {"remote status DR_STATUS_TIMEOUT", "Timed out waiting for a response"}},
        ScenarioCase{"MessageBoxDuringTheBuild",
                     "PRJ_BUILD msgbox DR_STATUS_FAILED The toolchain licence has expired",
                     {"build", "PROJECT"},
                     0,
                     {"rako: the IDE shows a message (DR_STATUS_FAILED): The toolchain licence has expired"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The version printed here is the library's own; asking the IDE for its version takes --remote.
TEST_F(Cli, VersionNeedsNoIde) {
    set_env("RAKO_IDE", "no-such-ide-program");
    Ran r = run_rako({"version"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "library 2.07")) << r.out;
}

// Signals and finding the IDE's process by its command line are POSIX here.
TEST_F(Cli, POSIX_ONLY(KilledIdeDuringABuildGivesExitFour)) {
    const std::string port = std::to_string(free_port());
    // Given together, --port and --ide make rako launch that program on a known port, so the IDE
    // can be found by its "-s" argument. rako's own command line holds the port as a separate word
    // and does not match.
    RakoProcess rako({"--port", port, "--ide", RAKO_SIM_PROGRAM, "build", SlowProject()});
    // Once the first file is reported the build is surely running, with most of the 150 files
    // still to come, so the kill below falls into the middle of it.
    ASSERT_TRUE(rako.WaitForOutput("compiling f1.c", 20000)) << rako.Err();
    uint32_t ide = find_process_with_args({"-s" + port});
    ASSERT_NE(ide, 0u);
    kill_process(ide);
    auto code = rako.Wait(60000);
    ASSERT_TRUE(code) << "rako did not end: " << rako.Err();
    EXPECT_EQ(*code, 4) << rako.Err();
    EXPECT_TRUE(contains(rako.Err(), "lost the connection to the IDE")) << rako.Err();
    EXPECT_FALSE(contains(rako.Out(), "compiling f150.c")) << rako.Out();
    // Nor is an IDE the library started in its place left behind.
    EXPECT_EQ(find_process_with_args({"-s" + port}), 0u);
}

TEST_F(Cli, POSIX_ONLY(InterruptDuringABuildCancelsItAndLeavesNoIdeBehind)) {
    const std::string port = std::to_string(free_port());
    RakoProcess rako({"--port", port, "--ide", RAKO_SIM_PROGRAM, "build", SlowProject()});
    ASSERT_TRUE(rako.WaitForOutput("compiling f1.c", 20000)) << rako.Err();
    uint32_t ide = find_process_with_args({"-s" + port});
    ASSERT_NE(ide, 0u);
    rako.Interrupt();
    auto code = rako.Wait(60000);
    ASSERT_TRUE(code) << "rako did not end: " << rako.Err();
    // 130 is 128 + 2, the shell's convention for a program ended by SIGINT. The "Build cancelled."
    // line below shows that rako stopped the build in an orderly way first.
    EXPECT_EQ(*code, 130) << rako.Err();
    EXPECT_TRUE(contains(rako.Out(), "Build cancelled.")) << rako.Out();
    EXPECT_TRUE(contains(rako.Err(), "the build was cancelled by Ctrl+C")) << rako.Err();
    EXPECT_FALSE(process_exists(ide));
    EXPECT_EQ(find_process_with_args({"-s" + port}), 0u);
}

TEST_F(Cli, POSIX_ONLY(LaunchTimeOutEndsAnIdeThatDoesNotComeUp)) {
    // Gives sleep a time of about 62 seconds that also serves as a unique mark: process 4321 gets
    // "62.4321". The script's child can then be found by its arguments, and it lasts far longer
    // than the test, so if it is gone it was ended.
    const std::string marker = "62." + std::to_string(own_process_id());
    const fs::path ide = dir_ / "hanging-ide.sh";
    std::ofstream(ide) << "#!/bin/sh\nsleep " << marker << "\n";
    fs::permissions(ide, fs::perms::owner_all);
    const auto start = std::chrono::steady_clock::now();
    Ran r = run_rako({"--launch-timeout", "0.5", "--ide", ide.string(), "build", Project()});
    // Leaves room beyond the 0.5 s limit for starting rako and ending the script, but not for
    // sitting out the sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(r.exit, 3) << r.err;
    EXPECT_TRUE(contains(r.err, "did not come up within 0.5 s (--launch-timeout)")) << r.err;
    EXPECT_EQ(find_process_with_args({"sleep", marker}), 0u);
}

TEST_F(Cli, QuietPrintsOnlyFailuresAndVerboseSaysWhatRakoDoes) {
    Ran quiet = run_rako({"-q", "build", Project()});
    EXPECT_EQ(quiet.exit, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    Ran verbose = run_rako({"-v", "build", Project()});
    EXPECT_EQ(verbose.exit, 0) << verbose.err;
    EXPECT_TRUE(contains(verbose.err, "rako: launching ")) << verbose.err;
    EXPECT_FALSE(contains(verbose.err, "[-->]")) << "the traffic is --trace's";
    EXPECT_TRUE(contains(verbose.out, "build: ok")) << verbose.out;
}

// exit is 128 plus the signal number: 130 for signal 2 and 143 for signal 15.
struct SignalCase {
    const char* name;
    int signal;
    int exit;
};

// An IDE that never comes up, behind a wrapper script that waits for it:
// the signal ends rako at once, and the wrapper's child with it.
TEST_F(Cli, POSIX_ONLY(SignalWhileTheIdeIsLaunchedEndsRakoAndTheWholeIde)) {
    for (const SignalCase c : {SignalCase{"Ctrl+C", 2, 130}, SignalCase{"SIGTERM", 15, 143}}) {
        // The signal number is part of the mark, so the second round cannot mistake a child of the
        // first for its own.
        const std::string marker = "61." + std::to_string(own_process_id()) + std::to_string(c.signal);
        const fs::path ide = dir_ / "hanging-ide.sh";
        std::ofstream(ide) << "#!/bin/sh\nsleep " << marker << "\n";
        fs::permissions(ide, fs::perms::owner_all);
        RakoProcess rako({"--ide", ide.string(), "build", Project()});
        uint32_t child = 0;
        // Waits up to about 5 s for the script's child. Only when it exists is the launch known to
        // be in progress, which is the state the signal has to hit.
        for (int i = 0; i < 500 && !child; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            child = find_process_with_args({"sleep", marker});
        }
        ASSERT_NE(child, 0u) << c.name;
        const auto start = std::chrono::steady_clock::now();
        rako.SendSignal(c.signal);
        auto code = rako.Wait(5000);
        ASSERT_TRUE(code) << c.name << ": rako did not end: " << rako.Err();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
        EXPECT_EQ(*code, c.exit) << c.name << "\n" << rako.Err();
        EXPECT_TRUE(contains(rako.Err(), std::string("interrupted by ") + c.name)) << rako.Err();
        // The child is not rako's direct child, so it may take a moment to vanish after rako has
        // ended; up to about 2 s are allowed.
        for (int i = 0; i < 200 && process_exists(child); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(process_exists(child)) << c.name << ": the IDE behind the wrapper survived";
    }
}

TEST_F(Cli, POSIX_ONLY(ClosedStandardOutputCancelsTheBuildAndEndsTheIde)) {
    const std::string port = std::to_string(free_port());
    RakoProcess rako({"--port", port, "--ide", RAKO_SIM_PROGRAM, "build", SlowProject()}, "", true);
    // As `| head -2`: two lines, then the reader goes.
    ASSERT_TRUE(rako.ReadLine());
    ASSERT_TRUE(rako.ReadLine());
    // Looked up while the build is still running, because after the pipe is closed the process
    // should be gone and its id could no longer be learned.
    const uint32_t ide = find_process_with_args({"-s" + port});
    ASSERT_NE(ide, 0u);
    rako.ClosePipe();
    auto code = rako.Wait(60000);
    ASSERT_TRUE(code) << "rako did not end: " << rako.Err();
    // 141 is 128 + 13, what a shell reports for a program ended by SIGPIPE. The message expected
    // next shows that rako noticed the closed output and cancelled the build itself, which is how
    // the IDE comes to be ended too.
    EXPECT_EQ(*code, 141) << rako.Err();
    EXPECT_TRUE(contains(rako.Err(), "the build was cancelled by the closed standard output")) << rako.Err();
    EXPECT_FALSE(process_exists(ide));
    EXPECT_EQ(find_process_with_args({"-s" + port}), 0u);
}

}  // namespace
}  // namespace rako::test
