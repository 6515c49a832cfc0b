// The simulated IDE, launched by the library, is killed in the middle of a
// paced command (a rebuild, entering the debugger, a flash download): the
// command returns at once, the loss is reported once, a new IDE is
// started, and a whole session works on it.
#include <chrono>
#include <thread>

#include "e2e_fixture.h"
#include "process_tools.h"

namespace rako::test {
namespace {

using Clock = std::chrono::steady_clock;

struct KillCase {
    const char* name;
    bool needs_image;     // built before the command starts
    uint32_t first_code;  // the command's first notification: header code,
    uint32_t first_word;  // and for ASYNC_MSG its kind
    int32_t (*issue)(int32_t handle);
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

int32_t rebuild(int32_t h) { return RAKO_PRJ_BUILD(h, 1); }
int32_t enter_debugger(int32_t h) { return RAKO_DBG_ENTER(h); }
int32_t download(int32_t h) { return RAKO_PRJ_FLASH_DOWNLOAD(h); }

class SimIdeKilled : public e2e::SimSession, public ::testing::WithParamInterface<KillCase> {
  protected:
    uint32_t SimPid() { return find_process_with_args({"-s" + std::to_string(port_)}); }
    size_t CountSeen(int32_t type, uint32_t code = 0, uint32_t word = 0) {
        size_t n = 0;
        for (const auto& s : e2e::seen_notifications())
            n += s.type == type && (code == 0 || s.code == code) && (word == 0 || s.word == word);
        return n;
    }
    template <class Cond>
    static bool Eventually(Cond c, int ms) {
        for (auto end = Clock::now() + std::chrono::milliseconds(ms); !c();) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
};

TEST_P(SimIdeKilled, CommandReturnsAtOnceAndTheNewIdeWorks) {
    const KillCase& c = GetParam();
    ASSERT_EQ(Launch(true), RAKO_STATUS_SUCCESS);
    const uint32_t first = SimPid();
    if (first == 0) GTEST_SKIP() << "processes cannot be listed here";
    ASSERT_EQ(Load(ProjectFile()), RAKO_STATUS_SUCCESS);
    if (c.needs_image) {
        ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    }

    const size_t before = CountSeen(RAKO_CB_ASYNC_MSG, c.first_code, c.first_word);
    std::thread killer([&] {
        if (Eventually([&] { return CountSeen(RAKO_CB_ASYNC_MSG, c.first_code, c.first_word) > before; }, 5000))
            kill_process(first);
    });
    auto start = Clock::now();
    const int32_t r = c.issue(handle_);
    const auto spent = Clock::now() - start;
    killer.join();
    EXPECT_EQ(r, RAKO_STATUS_FAILED);
    EXPECT_LT(spent, std::chrono::milliseconds(2500));

    ASSERT_TRUE(Eventually([&] { return SimPid() != 0 && SimPid() != first; }, 15000)) << "a new IDE is started";
    EXPECT_FALSE(process_exists(first)) << "the killed IDE was reaped";
    EXPECT_EQ(CountSeen(RAKO_CB_DISCONNECTED), 1u);
    // The new IDE starts empty: the whole session again.
    ASSERT_EQ(Load(ProjectFile()), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(c.issue(handle_), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(CountSeen(RAKO_CB_DISCONNECTED), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, SimIdeKilled,
                         ::testing::Values(KillCase{"rebuild", false, PRJ_BUILD_OUTPUT, 0, rebuild},
                                           KillCase{"debugger_entry", true, ASYNC_MSG, PRJ_PBAR_INIT, enter_debugger},
                                           KillCase{"flash_download", true, ASYNC_MSG, PRJ_PBAR_INIT, download}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rako::test
