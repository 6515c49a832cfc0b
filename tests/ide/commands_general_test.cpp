// General commands: the protocol version split and the exit request that
// closing with terminate sends after leaving debug mode.
#include <ostream>

#include "commands_fixture.h"
#include "short_timeouts.h"

namespace rako::test {
namespace {

using rako::test::PrintTo;

using GeneralCommandsTest = CommandsTest;

// The IDE answers with one decimal number, major times 100 plus minor: 207 splits into 207 / 100 =
// 2 and 207 % 100 = 7, and 99, below one hundred, into 0 and 99.
struct VersionCase {
    uint32_t answer;
    uint32_t major, minor;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.answer << " is " << c.major << "." << c.minor; }

// CommandsTest supplies the connected handle and the scripted IDE, WithParamInterface supplies
// GetParam; a fixture that already derives from a test class takes its parameter this way.
class VersionSplit : public CommandsTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionSplit, IntoMajorAndMinor) {
    Script s;
    s.payload = u32le(GetParam().answer);
    ide_.On(GEN_GET_VERSION, s);
    uint32_t major = 77, minor = 77;
    ASSERT_EQ(RAKO_GEN_DRWIRE_VERSION(handle_, &major, &minor), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(major, GetParam().major);
    EXPECT_EQ(minor, GetParam().minor);
}

INSTANTIATE_TEST_SUITE_P(Table, VersionSplit,
                         ::testing::Values(VersionCase{201, 2, 1}, VersionCase{99, 0, 99}, VersionCase{207, 2, 7}),
                         [](const auto& info) { return "answer_" + std::to_string(info.param.answer); });

TEST_F(GeneralCommandsTest, VersionAnswerLongerThanFourBytesIsTooSmallAndWritesNothing) {
    Script s;
    s.payload = concat({u32le(201), Bytes{0}});
    ide_.On(GEN_GET_VERSION, s);
    uint32_t major = 77, minor = 77;
    EXPECT_EQ(RAKO_GEN_DRWIRE_VERSION(handle_, &major, &minor), RAKO_STATUS_BUFFER_TOO_SMALL);
    EXPECT_EQ(major, 77u);
    EXPECT_EQ(minor, 77u);
    EXPECT_EQ(GetLastError().status, uint32_t(DR_STATUS_BUFFER_TOO_SMALL));
}

TEST_F(GeneralCommandsTest, ExitRequestLeavesDebugFirst) {
    ShortTimeouts short_timeouts;  // the order counts here, not the settle after DBG_EXIT
    ASSERT_EQ(RAKO_CloseConnection(handle_, 1), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(ide_.ReceivedCodes(), after_leaving_debug({GEN_EXIT}));
    std::vector<std::string> trace = TraceLines::Take();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], entry_line("GEN_EXIT"));
    EXPECT_EQ(trace[1], entry_line("DBG_EXIT"));
}

}  // namespace
}  // namespace rako::test
