// Chaos mode: each variation shows, stays within what the protocol allows,
// and the same seed gives the same run.
#include <gtest/gtest.h>

#include <set>

#include "sim_harness.h"

namespace rako::simtest {
namespace {

// What one run of a fixed command sequence sent, message by message.
struct ChaosRun {
    std::vector<std::string> trace;
    std::set<uint32_t> notifications;  // DBG_CALLBACK, VNT_INCOMPATIBLE seen
    size_t failures_without_detail = 0;
    size_t download_steps = 0;
    bool comparators_ran_out = false;
};

void note(ChaosRun& run, const Msg& m) {
    run.trace.push_back(std::to_string(m.code) + ":" + std::to_string(m.data.size() >= 4 ? m.Word() : 0));
    if (m.code == DBG_CALLBACK || m.code == VNT_INCOMPATIBLE) run.notifications.insert(m.code);
    if (m.code == CMD_RESPONSE && m.Status() != 0 && m.data.size() < 20) ++run.failures_without_detail;
    if (m.code == ASYNC_MSG && m.Word() == PRJ_PBAR_SET) ++run.download_steps;
    if (m.code == DBG_CHANGE_BP && m.Status() == DR_STATUS_BP_FAILED) run.comparators_ran_out = true;
}

ChaosRun run_with_seed(const std::string& seed) {
    SimProcess sim({"--pace-ms=0", "--run-ms=1", "--chaos", seed});
    EXPECT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    ChaosRun run;
    auto send = [&](uint32_t code, const Bytes& data = {}) {
        c.Send(code, data);
        // Everything up to the response, and what follows shortly after it.
        std::vector<Msg> before;
        auto r = c.Until(CMD_RESPONSE, 5000, &before);
        for (const auto& m : before) note(run, m);
        EXPECT_TRUE(r);
        if (r) note(run, *r);
    };
    auto drain = [&](uint32_t until_code) {
        while (auto m = c.Next(5000)) {
            note(run, *m);
            if (m->code == until_code || (m->code == ASYNC_MSG && m->Word() == until_code)) break;
        }
    };
    for (int i = 0; i < 30; ++i) send(PRJ_CLOSE);  // no project: failures
    load(c, example_project());
    send(PRJ_BUILD);
    drain(PRJ_BUILD_COMPLETE);
    send(DBG_ENTER);
    drain(DBG_ENTER);
    for (int i = 0; i < 20; ++i) {
        send(PRJ_ENUM_GROUPS);
        drain(PRJ_ENUM_GROUPS_END);
    }
    for (int line = 17; line <= 27; ++line) {
        send(DBG_CREATE_BP, bkparm(BRKTYPE_EXEC, "main.c:" + std::to_string(line)));
        drain(DBG_CHANGE_BP);
    }
    return run;
}

TEST(SimChaos, VariationsShowAndTheSameSeedRepeatsTheRun) {
    ChaosRun a = run_with_seed("7");
    ChaosRun b = run_with_seed("7");
    EXPECT_EQ(a.trace, b.trace) << "same seed, same commands, same messages";
    EXPECT_NE(a.trace, run_with_seed("8").trace);
    EXPECT_EQ(a.notifications, (std::set<uint32_t>{DBG_CALLBACK, VNT_INCOMPATIBLE}));
    EXPECT_GT(a.failures_without_detail, 0u);
    EXPECT_GT(a.download_steps, 10u) << "more progress steps than the plain six";
    EXPECT_TRUE(a.comparators_ran_out);
}

}  // namespace
}  // namespace rako::simtest
