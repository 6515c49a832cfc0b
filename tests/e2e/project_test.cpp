// Project editing against the simulated IDE, read back by enumeration.
#include "e2e_fixture.h"

namespace rako::e2e {
namespace {

using ProjectSession = SimSession;

TEST_F(ProjectSession, LoadEditAndEnumerate) {
    ASSERT_EQ(Launch(), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(Load(ProjectFile()), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(EnumGroups(), (std::vector<std::string>{"Startup", "Source"}));
    EXPECT_EQ(EnumFiles("Source"), (std::vector<std::string>{"src/main.c", "src/led.c"}));

    ASSERT_EQ(AddGroup("Extra"), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(AddFile("Extra", "src/extra.c"), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(EnumGroups(), (std::vector<std::string>{"Startup", "Source", "Extra"}));
    EXPECT_EQ(EnumFiles("Extra"), std::vector<std::string>{"src/extra.c"});

    // A second group of the same name is refused, and the reason is left in the error record.
    EXPECT_EQ(AddGroup("Extra"), RAKO_STATUS_COMMAND_ERROR);
    EXPECT_EQ(GetLastError().status, uint32_t(DR_STATUS_ALREADY_PRESENT));

    uint32_t active = 0;
    ASSERT_EQ(RAKO_PRJ_ACTIVE_FILES(handle_, &active), RAKO_STATUS_SUCCESS);
    // Two files in Source and one in Extra leave one for Startup.
    EXPECT_EQ(active, 4u);
}

TEST_F(ProjectSession, MissingProjectFailsWithItsPathInTheDetail) {
    ASSERT_EQ(Launch(), RAKO_STATUS_SUCCESS);
    // The folder is the test's own project copy, so only the file is missing, not the path to it.
    std::string missing = (dir_ / "nothing.dr2").string();
    EXPECT_EQ(Load(missing), RAKO_STATUS_COMMAND_ERROR);
    LastError e = GetLastError();
    EXPECT_EQ(e.command, uint32_t(PRJ_LOAD));
    EXPECT_EQ(e.status, uint32_t(DR_STATUS_NOT_FOUND));
    // The detail may say more than the path, so it is searched rather than compared whole.
    EXPECT_NE(e.text.find(missing), std::string::npos) << e.text;
}

TEST_F(ProjectSession, DebugTargetIsReadAndChosen) {
    ASSERT_EQ(Launch(), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(Load(ProjectFile()), RAKO_STATUS_SUCCESS);
    DBGTGTOPT t{};
    ASSERT_EQ(RAKO_PRJ_GET_DEBUG_TARGET(handle_, &t), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(t.nFlags & 1u, 1u) << "the example debugs in the simulator";
    // Clearing the flags drops the simulator bit checked above, which selects real hardware.
    t.nFlags = 0;
    ASSERT_EQ(RAKO_PRJ_SET_DEBUG_TARGET(handle_, &t), RAKO_STATUS_SUCCESS);
    // Built first, so that the refused entry below is down to the missing target and not to a
    // missing image.
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(RAKO_DBG_ENTER(handle_), RAKO_STATUS_COMMAND_ERROR) << "no hardware is connected";
    EXPECT_EQ(GetLastError().status, uint32_t(DR_STATUS_NO_TARGET));
}

}  // namespace
}  // namespace rako::e2e
