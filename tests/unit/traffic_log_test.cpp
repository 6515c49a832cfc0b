#include "client/traffic_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "protocol/names.h"
#include "protocol/wire.h"

namespace rako {
namespace {

// What the log callback received; the callback is a plain function, so the
// record is global.
struct Received {
    // Guards the texts, since the callback can run on several threads in one test.
    std::mutex lock;
    std::vector<std::string> texts;
    bool lengths_match = true;  // each length equals the NUL-terminated text's
};
Received g_received;

// Copies the text by the given length and separately compares that length with strlen, so a length
// that is off by one or spans a NUL is noticed.
void RAKO_CALL record_entry(const char* text, int32_t length) {
    std::lock_guard<std::mutex> guard(g_received.lock);
    g_received.texts.emplace_back(text, size_t(length));
    if (std::strlen(text) != size_t(length)) g_received.lengths_match = false;
}

// The stamp "hh:mm:ss.cc " takes 12 characters and the tag the next 5, so the entry's own text
// starts at 17.
std::string tag_of(const std::string& text) { return text.substr(12, 5); }

bool ends_with(const std::string& s, const std::string& end) {
    // The size check comes first because the unsigned subtraction would wrap for a shorter string.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string read_file(const std::filesystem::path& p) {
    // Binary mode keeps line feeds as written, so the file can be compared exactly on Windows too.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class TrafficLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::lock_guard<std::mutex> guard(g_received.lock);
        g_received.texts.clear();
        g_received.lengths_match = true;
        // The test's name and a random number keep runs side by side from sharing a file.
        std::random_device rd;
        file_ = std::filesystem::temp_directory_path() /
                ("rako_log_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                 std::to_string(rd()) + ".log");
    }
    void TearDown() override {
        // With an error code, a removal that fails does not throw out of TearDown.
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }

    std::vector<std::string> GetReceived() {
        std::lock_guard<std::mutex> guard(g_received.lock);
        return g_received.texts;
    }

    // The successful GEN_UI_LOCK exchange as the command transaction logs it.
    void LogUiLock(TrafficLog& log) {
        // Makes two trace entries around two message entries. The sent command must be logged
        // before msg is rebuilt as the response, as both use the same buffer.
        const char* name = names::trace_name(GEN_UI_LOCK);
        log.Call(name, false, 0);
        auto msg = std::make_unique<DRWIRE_MSG>();
        wire::build(*msg, GEN_UI_LOCK, 0, nullptr);
        log.Message(LogDirection::Sent, *msg);
        const uint32_t answer[] = {GEN_UI_LOCK, DR_STATUS_SUCCESS};
        wire::build(*msg, CMD_RESPONSE, sizeof answer, answer);
        log.Message(LogDirection::Response, *msg);
        log.Call(name, true, RAKO_STATUS_SUCCESS);
    }

    std::filesystem::path file_;
};

TEST_F(TrafficLogTest, UiLockWithFunctionTraceWritesFourEntries) {
    TrafficLog log;
    log.Open(nullptr, false, record_entry, platform::tick_ms());
    LogUiLock(log);

    auto texts = GetReceived();
    ASSERT_EQ(texts.size(), 4u);
    const char* tags[] = {"[T->]", "[-->]", "[<--]", "[<-T]"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::regex_search(texts[i], std::regex(R"(^\d\d:\d\d:\d\d\.\d\d )"))) << texts[i];
        EXPECT_EQ(tag_of(texts[i]), tags[i]);
    }
    EXPECT_EQ(texts[0].substr(17), " CDr3Client::GEN_UI_LOCK()");
    EXPECT_EQ(texts[1].substr(17), " [GEN_UI_LOCK          ] ");
    EXPECT_TRUE(ends_with(texts[2], "[OK]")) << texts[2];
    EXPECT_TRUE(ends_with(texts[3], std::string(" = ") + names::library_status_name_padded(RAKO_STATUS_SUCCESS)))
        << texts[3];
    EXPECT_TRUE(g_received.lengths_match);
}

TEST_F(TrafficLogTest, FunctionTraceOffLeavesOnlyTheMessages) {
    TrafficLog log;
    log.Open(nullptr, false, record_entry, platform::tick_ms());
    log.Control(false, false);
    LogUiLock(log);

    auto texts = GetReceived();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(tag_of(texts[0]), "[-->]");
    EXPECT_EQ(tag_of(texts[1]), "[<--]");
}

TEST_F(TrafficLogTest, RawDumpFollowsEachMessageEntry) {
    TrafficLog log;
    log.Open(nullptr, false, record_entry, platform::tick_ms());
    log.Control(true, false);
    LogUiLock(log);

    auto texts = GetReceived();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(tag_of(texts[1]), "[-->]");
    EXPECT_EQ(texts[1].substr(42), "[00000020 00000003 00000000] ");
    EXPECT_TRUE(ends_with(texts[2], "[OK]"));
    EXPECT_EQ(tag_of(texts[3]), "[<--]");
    EXPECT_EQ(texts[3].substr(42), "[00000028 00003000 00000008] 00000003 00000000 ");
}

TEST_F(TrafficLogTest, TimeStampCountsFromTheTimeBase) {
    TrafficLog log;
    log.Open(nullptr, false, record_entry, platform::tick_ms() - 3723456);
    log.Call("CDr3Client::GEN_HIDE", false, 0);
    auto texts = GetReceived();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].substr(0, 9), "01:02:03.");
}

TEST_F(TrafficLogTest, FileHoldsEveryEntryWithItsLeadingLineFeed) {
    {
        TrafficLog log;
        log.Open(file_.string().c_str(), false, record_entry, platform::tick_ms());
        log.Control(true, true);
        LogUiLock(log);
    }
    auto texts = GetReceived();
    ASSERT_EQ(texts.size(), 6u);
    std::string expected;
    for (const auto& t : texts) expected += "\n" + t;
    EXPECT_EQ(read_file(file_), expected);
    EXPECT_TRUE(g_received.lengths_match);
}

TEST_F(TrafficLogTest, EntriesReachTheFileAtOnce) {
    TrafficLog log;
    log.Open(file_.string().c_str(), false, nullptr, platform::tick_ms());
    log.Call("CDr3Client::GEN_SHOW", false, 0);
    // The log is still open here, so the entry must have reached the file without waiting for
    // Close or the destructor.
    EXPECT_TRUE(ends_with(read_file(file_), "[T->] CDr3Client::GEN_SHOW()"));
}

TEST_F(TrafficLogTest, NewFileStartsEmpty) {
    write_file(file_, "earlier content\n");
    {
        TrafficLog log;
        log.Open(file_.string().c_str(), false, nullptr, platform::tick_ms());
        log.Call("CDr3Client::GEN_SHOW", false, 0);
    }
    std::string text = read_file(file_);
    EXPECT_EQ(text.find("earlier"), std::string::npos);
    // The pattern must match the whole file, so exactly one entry may be there.
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\n\d\d:\d\d:\d\d\.\d\d \[T->\] CDr3Client::GEN_SHOW\(\))")))
        << text;
}

TEST_F(TrafficLogTest, KeptFileAppendsAfterItsContent) {
    write_file(file_, "earlier content\n");
    for (int round = 0; round < 2; ++round) {
        TrafficLog log;
        log.Open(file_.string().c_str(), true, nullptr, platform::tick_ms());
        log.Call("CDr3Client::GEN_SHOW", false, 0);
    }
    std::string text = read_file(file_);
    EXPECT_TRUE(std::regex_match(
        text, std::regex(R"(earlier content\n(\n\d\d:\d\d:\d\d\.\d\d \[T->\] CDr3Client::GEN_SHOW\(\)){2})")))
        << text;
}

TEST_F(TrafficLogTest, KeptFileThatIsMissingIsCreated) {
    {
        TrafficLog log;
        log.Open(file_.string().c_str(), true, nullptr, platform::tick_ms());
        log.Call("CDr3Client::GEN_SHOW", false, 0);
    }
    EXPECT_TRUE(ends_with(read_file(file_), "[T->] CDr3Client::GEN_SHOW()"));
}

TEST_F(TrafficLogTest, UnopenableFileLeavesTheCallback) {
    TrafficLog log;
    std::string bad = (file_ / "no" / "such" / "dir.log").string();
    log.Open(bad.c_str(), false, record_entry, platform::tick_ms());
    EXPECT_TRUE(log.Enabled());
    log.Call("CDr3Client::GEN_SHOW", false, 0);
    EXPECT_EQ(GetReceived().size(), 1u);
}

TEST_F(TrafficLogTest, WithoutFileOrCallbackTheLogIsDisabled) {
    TrafficLog log;
    log.Open("", false, nullptr, platform::tick_ms());
    EXPECT_FALSE(log.Enabled());
    LogUiLock(log);  // must do nothing, and not crash without a buffer
}

TEST_F(TrafficLogTest, CloseForgetsTheCallback) {
    TrafficLog log;
    log.Open(nullptr, false, record_entry, platform::tick_ms());
    log.Close();
    LogUiLock(log);
    EXPECT_TRUE(GetReceived().empty());
}

// A callback that calls back into its own log must not deadlock; switches
// change, and entries it would make are dropped rather than written over
// the text it is reading.
TrafficLog* g_reentered_log = nullptr;
void RAKO_CALL reentering_entry(const char* text, int32_t length) {
    // record_entry has released its lock by the time the log is called again.
    record_entry(text, length);
    g_reentered_log->Control(true, false);
    g_reentered_log->Call("CDr3Client::GEN_HIDE", true, 0);
}

TEST_F(TrafficLogTest, CallbackMayCallBackIntoTheLog) {
    TrafficLog log;
    g_reentered_log = &log;
    log.Open(nullptr, false, reentering_entry, platform::tick_ms());
    log.Call("CDr3Client::GEN_SHOW", false, 0);
    LogUiLock(log);  // the trace is now off and the dump on

    auto texts = GetReceived();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0].substr(17), " CDr3Client::GEN_SHOW()");
    EXPECT_EQ(tag_of(texts[1]), "[-->]");
    EXPECT_EQ(texts[2].substr(42, 1), "[");  // the dump of the sent command
    EXPECT_EQ(tag_of(texts[3]), "[<--]");
}

TEST_F(TrafficLogTest, EntriesOfSeveralThreadsNeverMix) {
    constexpr int kThreads = 4;
    constexpr int kEntries = 300;
    {
        TrafficLog log;
        log.Open(file_.string().c_str(), false, record_entry, platform::tick_ms());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&log, t] {
                std::string name = "CDr3Client::Thread" + std::to_string(t) + std::string(40 * (t + 1), 'x');
                for (int i = 0; i < kEntries; ++i) log.Call(name.c_str(), i % 2 == 1, 0);
            });
        }
        for (auto& th : threads) th.join();
    }
    const std::regex entry(
        R"(\d\d:\d\d:\d\d\.\d\d (\[T->\] CDr3Client::Thread(\d)(x+)\(\)|\[<-T\] CDr3Client::Thread(\d)(x+)\(\) = RAKO_STATUS_SUCCESS +))");
    auto texts = GetReceived();
    ASSERT_EQ(texts.size(), size_t(kThreads * kEntries));
    std::string file_text = read_file(file_);
    std::string joined;
    for (const auto& t : texts) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(t, m, entry)) << t;
        int thread = std::stoi(m[2].matched ? m[2].str() : m[4].str());
        size_t xs = (m[3].matched ? m[3] : m[5]).length();
        EXPECT_EQ(xs, size_t(40 * (thread + 1))) << t;
        joined += "\n" + t;
    }
    EXPECT_EQ(file_text, joined);
}

}  // namespace
}  // namespace rako
