// Failures on purpose from a scenario file, and a notification that leaves
// ahead of its command's response.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "sim/scenario.h"
#include "sim_harness.h"

namespace rako::simtest {
namespace {

using Clock = std::chrono::steady_clock;

// Checks scenario rules both as parsed text and in a running simulator. Each line of a scenario
// gives a command, an action and the action's arguments. The first test writes this text to a
// file, starts the program with it and sends the commands one by one to see each action happen.
// Others call Scenario::Parse directly for spellings and error texts, and the last runs without a
// scenario to check message order around a start.
const char* k_scenario =
    "# every action once\n"
    "GEN_UI_LOCK      status DR_STATUS_HARDWARE The adapter lost power\n"
    "GEN_UI_UNLOCK    status 0\n"
    "GEN_SHOW         msgbox INFO Window shown\n"
    "GEN_HIDE         delay 400\n"
    "GEN_MINIMIZE     drop\n"
    "0x1008           status TIMEOUT\n"
    "PRJ_FLASH_DOWNLOAD verify-fail Verify failed at 0x00000200\n"
    "GEN_MAXIMIZE     close\n"
    "GEN_RESTORE      notify VNT_INCOMPATIBLE agent version 1.0 is too old\n";

TEST(SimScenario, EachActionFailsItsCommandAsWritten) {
    // Declared before sim, so the folder with the scenario file outlives the process that uses it.
    TempProject p(Files{{"s.scenario", k_scenario}});
    SimProcess sim({"--pace-ms=0", "--run-ms=1", "--scenario", p.Path("s.scenario").string()});
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());

    Msg lock = c.Command(GEN_UI_LOCK);
    EXPECT_EQ(lock.Status(), uint32_t(DR_STATUS_HARDWARE));
    EXPECT_EQ(lock.Detail(), "The adapter lost power");
    EXPECT_EQ(c.Command(GEN_UI_UNLOCK).Status(), 0u);
    // The rule is written as 0x1008 and TIMEOUT: a command matches by number too, and a status may
    // drop its prefix.
    EXPECT_EQ(c.Command(PRJ_CLEAN).Status(), uint32_t(DR_STATUS_TIMEOUT)) << "by code, before the project check";

    Msg shown = c.Command(GEN_SHOW);
    EXPECT_EQ(shown.Status(), 0u);
    // A msgbox rule does not fail the command; the box is a message of its own, with INFO as its
    // status.
    auto box = c.Until(DR_MSGBOX_MSG, 1000);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Status(), uint32_t(DR_STATUS_INFO));
    EXPECT_EQ(box->Detail(), "Window shown");

    auto start = Clock::now();
    EXPECT_EQ(c.Command(GEN_HIDE).Status(), 0u);
    // Only a lower bound is checked, because the round trip adds to the 400 ms.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(400));

    // Send and Until are used instead of Command so that whatever arrives ahead of the response is
    // collected in before.
    c.Send(GEN_RESTORE);
    std::vector<Msg> before;
    ASSERT_TRUE(c.Until(CMD_RESPONSE, 1000, &before));
    ASSERT_EQ(before.size(), 1u) << "the notification comes first";
    EXPECT_EQ(before[0].code, uint32_t(VNT_INCOMPATIBLE));
    EXPECT_STREQ(reinterpret_cast<const char*>(before[0].data.data()), "agent version 1.0 is too old");

    c.Send(GEN_MINIMIZE);
    // Silence can only be shown by waiting, here 300 ms; the connection itself stays open.
    EXPECT_FALSE(c.Until(CMD_RESPONSE, 300)) << "dropped: no answer";
    EXPECT_EQ(c.Command(GEN_GET_VERSION).U32(8), 207u) << "and the next command is served";

    // The flash download needs a loaded and built project, which the earlier commands did without.
    load(c, example_project());
    ASSERT_EQ(run_build(c, PRJ_BUILD).code, std::optional<uint32_t>(BUILD_COMPLETE_OK));
    // The command is accepted with status 0; the verify failure comes in the report that follows.
    EXPECT_EQ(c.Command(PRJ_FLASH_DOWNLOAD).Status(), 0u);
    auto flashed = c.Until(PRJ_FLASH_DOWNLOAD);
    ASSERT_TRUE(flashed);
    EXPECT_EQ(flashed->Status(), uint32_t(DR_STATUS_VERIFY_FAILED));
    EXPECT_EQ(flashed->Detail(), "Verify failed at 0x00000200");

    // This rule costs the client its connection, so it is tried last; the process itself must live
    // on for the next client.
    c.Send(GEN_MAXIMIZE);
    EXPECT_TRUE(c.ClosedByServer(2000));
    SimClient next(sim.Port());
    EXPECT_EQ(next.Command(GEN_GET_VERSION).U32(8), 207u) << "the IDE goes on";
}

// A status by its name, with or without the prefix, or by its number;
// a notification by its name or its code.
TEST(SimScenario, StatusesAndNotificationsByNameOrNumber) {
    // Names work with or without the prefix, and numbers in decimal or hex: 0x1d is 29.
    const std::pair<const char*, uint32_t> statuses[] = {
        {"DR_STATUS_SUCCESS", 0}, {"SUCCESS", 0},           {"0", 0},
        {"DR_STATUS_FAILED", 1},  {"BUFFER_TOO_SMALL", 39}, {"0x1d", 29},
    };
    for (const auto& [name, code] : statuses) {
        std::string error;
        auto s = sim::Scenario::Parse(std::string("GEN_UI_LOCK status ") + name + "\n", error);
        ASSERT_TRUE(s) << name << ": " << error;
        EXPECT_EQ(s->RulesFor(GEN_UI_LOCK)[0].status, code) << name;
    }
    // All three spell one code, as 0x5002 is 20482.
    for (const char* notification : {"DBG_CALLBACK", "0x5002", "20482"}) {
        std::string error;
        auto s = sim::Scenario::Parse(std::string("GEN_UI_LOCK notify ") + notification + " text\n", error);
        ASSERT_TRUE(s) << notification << ": " << error;
        // A notify rule keeps its notification code in the same status field that a status rule
        // uses.
        EXPECT_EQ(s->RulesFor(GEN_UI_LOCK)[0].status, uint32_t(DBG_CALLBACK)) << notification;
    }
}

TEST(SimScenario, MistakesNameTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"NO_SUCH_CMD drop\n", "line 1: unknown command 'NO_SUCH_CMD'"},
        {"# c\nDBG_ENTER explode\n", "line 2: unknown action 'explode'"},
        {"DBG_ENTER status NOPE\n", "line 1: expected a status, not 'NOPE'"},
        {"DBG_ENTER delay soon\n", "line 1: delay takes milliseconds"},
        {"PRJ_BUILD verify-fail\n", "line 1: verify-fail belongs to DBG_ENTER or PRJ_FLASH_DOWNLOAD"},
        {"DBG_EXIT drop now\n", "line 1: drop takes no arguments"},
        {"DBG_EXIT notify PRJ_BUILD\n", "line 1: expected a notification, not 'PRJ_BUILD'"},
        {"DBG_EXIT notify 0x3000 a second response\n", "line 1: expected a notification, not '0x3000'"},
        {"DBG_EXIT notify 0x5003\n", "line 1: expected a notification, not '0x5003'"},
    };
    for (const auto& [text, want] : cases) {
        std::string error;
        EXPECT_FALSE(sim::Scenario::Parse(text, error)) << text;
        EXPECT_NE(error.find(want), std::string::npos) << text << " gave: " << error;
    }
    // The program refuses a wrong file at start-up.
    TempProject p(Files{{"bad.scenario", "GEN_EXIT explode\n"}});
    // Mode and port are given, so the scenario file is what makes the program stop, with exit code
    // 2.
    test::Program program;
    ASSERT_TRUE(
        test::start_program({RAKO_SIM_PROGRAM, "-j0", "-s0", "--scenario", p.Path("bad.scenario").string()}, program));
    EXPECT_EQ(test::wait_program(program, 5000), std::optional<int>(2));
}

// The agent's word on a start does not wait for the IDE's answer; the
// start's report does.
TEST(SimScenario, AgentMessageMayPrecedeTheResponse) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    load(c, example_project());
    // Debugging is entered only after a good build, and a start needs the debug session.
    ASSERT_EQ(run_build(c, PRJ_BUILD).code, std::optional<uint32_t>(BUILD_COMPLETE_OK));
    c.Send(DBG_ENTER);
    ASSERT_TRUE(c.Until(DBG_ENTER));
    c.Send(DBG_START_EXECUTION);
    std::vector<Msg> before;
    ASSERT_TRUE(c.Until(CMD_RESPONSE, 3000, &before));
    // Exactly one message may come first. If the start's report overtook the response as well,
    // there would be two.
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0].code, uint32_t(VNT_MESSAGE));
    auto started = c.Until(DBG_START_EXECUTION);
    ASSERT_TRUE(started);
    // Until finds the report by the command it names; the message's own code is ASYNC_MSG.
    EXPECT_EQ(started->code, uint32_t(ASYNC_MSG));
}

}  // namespace
}  // namespace rako::simtest
