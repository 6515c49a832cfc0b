// The build output buffer: a reader on another thread always copies whole
// lines the writer has finished, also while the writer grows the buffer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

#include "client/build_output_buffer.h"

namespace rako {
namespace {

std::string line(int i) { return "compiling " + std::to_string(i) + ".c"; }

TEST(BuildOutputBuffer, ReaderSeesWholeLinesInOrderWhileTheWriterGrowsIt) {
    constexpr int kLines = 20000;  // grows the buffer many times over
    BuildOutputBuffer out;
    std::string expected;
    for (int i = 0; i < kLines; ++i) expected += line(i) + "\n";

    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        do {
            out.Read([&](std::string_view text) {
                const bool prefix = std::string_view(expected).substr(0, text.size()) == text;
                if (!prefix || (!text.empty() && text.back() != '\n')) ++bad;
            });
            ++reads;
        } while (!done.load());
    });
    // The writer starts once the reader runs.
    while (reads.load() == 0) std::this_thread::yield();
    // Not fatal while the reader runs: it must still be told to stop and joined.
    bool appended = true;
    for (int i = 0; i < kLines && appended; ++i) {
        const std::string l = line(i);
        appended = out.Append(l.data(), uint32_t(l.size()));
        EXPECT_TRUE(appended) << "line " << i;
    }
    done = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(out.Text(), expected);
}

TEST(BuildOutputBuffer, ClearEmptiesItAndAppendsStartAgain) {
    BuildOutputBuffer out;
    ASSERT_TRUE(out.Append("first", 5));
    ASSERT_TRUE(out.Append("", 0));
    EXPECT_EQ(out.Text(), "first\n\n");
    out.Clear();
    EXPECT_EQ(out.Read([](std::string_view text) { return text.size(); }), 0u);
    ASSERT_TRUE(out.Append("next", 4));
    EXPECT_EQ(out.Read([](std::string_view text) { return std::string(text); }), "next\n");
}

}  // namespace
}  // namespace rako
