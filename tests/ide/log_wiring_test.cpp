// The traffic log as the connection writes it: exchanges, notifications,
// the raw dump switch and the log file.
#include <fstream>
#include <sstream>

#include "ide_fixture.h"

namespace rako::test {
namespace {

// Guards g_entries: collect() may run on another thread than the test body, as it does for
// notifications.
std::mutex g_mu;
std::vector<std::string> g_entries;

void RAKO_CALL collect(const char* text, int32_t length) {
    std::lock_guard<std::mutex> g(g_mu);
    // The entry is copied by its given length, so nothing here relies on a terminator or on the
    // text outliving the call.
    g_entries.emplace_back(text, size_t(length));
}

// Returns a copy taken under the lock, so a test can index it while further entries arrive.
std::vector<std::string> entries() {
    std::lock_guard<std::mutex> g(g_mu);
    return g_entries;
}

// Columns: time stamp, "[tag]" from 12, the name's bracket at 18.
std::string tag(const std::string& entry) { return entry.substr(13, 3); }

class LogWiringTest : public IdeTest {
  protected:
    void SetUp() override {
        IdeTest::SetUp();
        std::lock_guard<std::mutex> g(g_mu);
        // The list is global and outlives each test; entries left from an earlier one would upset
        // the exact counts below.
        g_entries.clear();
    }
};

TEST_F(LogWiringTest, ExchangeWritesSentAndResponseEntries) {
    ASSERT_EQ(Open(false, collect), RAKO_STATUS_SUCCESS);
    auto m = raw_message(GEN_UI_LOCK);
    ASSERT_EQ(RAKO_TxRxRaw(handle_, m.get()), RAKO_STATUS_SUCCESS);
    auto e = entries();
    // No wait is needed: both entries are written by the time the exchange returns.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(tag(e[0]), "-->");
    EXPECT_EQ(e[0].substr(18), "[GEN_UI_LOCK          ] ");
    EXPECT_EQ(tag(e[1]), "<--");
    EXPECT_EQ(e[1].substr(18), "[GEN_UI_LOCK          ] [OK]");
}

TEST_F(LogWiringTest, NotificationsAreTaggedByKind) {
    ASSERT_EQ(Open(false, collect), RAKO_STATUS_SUCCESS);
    ASSERT_TRUE(ide_.Push(concat({notification(DBG_CALLBACK, {}), notification(VNT_MESSAGE, {1, 2})})));
    // No call returns when a notification has been logged, so the test polls for both.
    ASSERT_TRUE(eventually([&] { return entries().size() == 2; }));
    auto e = entries();
    EXPECT_EQ(tag(e[0]), "<==");
    EXPECT_EQ(e[0].substr(18), "[DBG_CALLBACK         ] [OK]");
    EXPECT_EQ(tag(e[1]), "VNT");
    // The two data bytes, 1 and 2, are each shown as a dot.
    EXPECT_EQ(e[1].substr(18), "[VNT_MESSAGE          ] [???] ..");
}

TEST_F(LogWiringTest, RawDumpFollowsEachMessageWhileSwitchedOn) {
    ASSERT_EQ(Open(false, collect), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_LogControl(handle_, 1, 1), RAKO_STATUS_SUCCESS);
    auto m = raw_message(GEN_UI_LOCK);
    ASSERT_EQ(RAKO_TxRxRaw(handle_, m.get()), RAKO_STATUS_SUCCESS);
    auto e = entries();
    ASSERT_EQ(e.size(), 4u);
    // Total length, code and data length in hex: 0x20 is the bare 32-byte header.
    EXPECT_EQ(e[1].substr(18), "[GEN_UI_LOCK          ] [00000020 00000003 00000000] ");
    // 0x28 is 40 bytes, the header plus 8 of data: the command's code 3, then status 0.
    EXPECT_EQ(e[3].substr(18), "[GEN_UI_LOCK          ] [00000028 00003000 00000008] 00000003 00000000 ");
    ASSERT_EQ(RAKO_LogControl(handle_, 0, 1), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_TxRxRaw(handle_, m.get()), RAKO_STATUS_SUCCESS);
    // The earlier four entries remain; with the dump off, this exchange adds just two.
    EXPECT_EQ(entries().size(), 6u);
}

TEST_F(LogWiringTest, LogControlWithoutLogSucceedsAndNothingIsWritten) {
    ASSERT_EQ(Open(), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(RAKO_LogControl(handle_, 1, 1), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(RAKO_LogControl(9, 1, 1), RAKO_STATUS_FAILED);
}

// A file that can't be opened reads as an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(LogWiringTest, KeptFileGrowsNewFileStartsEmpty) {
    std::string path = ::testing::TempDir() + "rako_log_wiring_" +
                       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".log";
    { std::ofstream(path) << "earlier"; }
    int32_t port = ide_.Port();
    auto exchange = [&](unsigned char keep) {
        ASSERT_EQ(RAKO_OpenConnection(nullptr, &handle_, &port, nullptr, 0, nullptr, 0, path.c_str(), keep, nullptr),
                  RAKO_STATUS_SUCCESS);
        auto m = raw_message(GEN_SHOW);
        ASSERT_EQ(RAKO_TxRxRaw(handle_, m.get()), RAKO_STATUS_SUCCESS);
        // Closed before the caller reads the file back.
        ASSERT_EQ(RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
    };
    exchange(1);
    std::string kept = read_file(path);
    // rfind from position 0 can match only at the start, so the old text must still lead the file.
    EXPECT_EQ(kept.rfind("earlier\n", 0), 0u) << kept;
    EXPECT_NE(kept.find("[GEN_SHOW             ] [OK]"), std::string::npos);
    exchange(0);
    std::string fresh = read_file(path);
    EXPECT_EQ(fresh.find("earlier"), std::string::npos);
    EXPECT_EQ(fresh[0], '\n') << "every entry starts with a line feed";
    std::remove(path.c_str());
}

}  // namespace
}  // namespace rako::test
