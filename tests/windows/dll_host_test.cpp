// RAKO.dll loaded by a host program that links only its import library:
// the exports resolve, RAKO_Init starts the sockets layer of the process, and
// a command and its log entries travel through the DLL.
#include <gtest/gtest.h>

#include <algorithm>

#include "RAKO.h"
#include "dll_host.h"
#include "test_ide.h"

namespace {

TEST(DllHost, FrameCallsAnswerAsDocumented) {
    uint32_t lib = 0, protocol = 0;
    int32_t bad = -1, good = -1;
    host_frame_calls(&lib, &protocol, &bad, &good);
    EXPECT_EQ(lib, 207u);
    EXPECT_EQ(protocol, 207u);
    EXPECT_EQ(bad, RAKO_STATUS_FAILED);
    EXPECT_EQ(good, RAKO_STATUS_SUCCESS);
}

TEST(DllHost, StatusTextsComeFromTheDll) {
    EXPECT_STREQ(host_status_text(RAKO_STATUS_TIMEOUT), "timed out");
    EXPECT_STREQ(host_status_text(-1), "unknown status");
}

TEST(DllHost, CommandTravelsThroughTheDll) {
    ASSERT_EQ(RAKO_Init(0, 0), RAKO_STATUS_SUCCESS);
    {
        // This program never starts the sockets layer itself: the listener
        // works only because RAKO_Init started it for the process.
        rako::test::TestIde ide;
        ASSERT_GT(ide.Port(), 0);
        uint32_t major = 0, minor = 0;
        long entries = 0;
        EXPECT_EQ(host_round_trip(ide.Port(), &major, &minor, &entries), RAKO_STATUS_SUCCESS);
        EXPECT_EQ(major, 2u);
        EXPECT_EQ(minor, 7u);
        EXPECT_GE(entries, 2) << "the call and its messages are logged";
        auto codes = ide.ReceivedCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), uint32_t(GEN_GET_VERSION)), codes.end());
    }
    EXPECT_EQ(RAKO_UnInit(), RAKO_STATUS_SUCCESS);
}

}  // namespace
