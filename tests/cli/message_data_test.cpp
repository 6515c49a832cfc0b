// Reading the IDE's messages field by field: whatever lengths the peer
// writes, nothing is read outside the data (the data here is exactly as
// long as said, so that a sanitizer sees every stray read).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "message_data.h"

namespace rako::cli {
namespace {

std::vector<unsigned char> agent_data(uint32_t sequence, uint32_t length, const std::string& text) {
    std::vector<unsigned char> d(8 + text.size());
    std::memcpy(d.data(), &sequence, 4);
    std::memcpy(d.data() + 4, &length, 4);
    std::memcpy(d.data() + 8, text.data(), text.size());
    return d;
}

TEST(AgentMessage, TextIsBoundedByItsLengthItsNulAndTheData) {
    const struct {
        const char* name;
        uint32_t length;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"as laid out", 5, std::string("hello\0", 6), "hello"},
        {"length past the data, no NUL", 0xFFFFFFFF, "abc", "abc"},
        {"length shorter than the text", 2, "hello", "he"},
        {"NUL inside", 5, std::string("ab\0cd", 5), "ab"},
        {"line ends at the end", 6, "line\r\n", "line"},
        {"no text", 0, "", ""},
    };
    for (const auto& c : cases) {
        const auto d = agent_data(42, c.length, c.bytes);
        const MessageData data(d.data(), d.size());
        EXPECT_EQ(agent_message_text(data), c.text) << c.name;
        EXPECT_EQ(agent_message_sequence(data), 42u) << c.name;
    }
}

TEST(AgentMessage, DataShorterThanItsFieldsGivesNothing) {
    const auto d = agent_data(7, 100, "");
    for (size_t size : {size_t(0), size_t(3), size_t(6)}) {
        const MessageData data(d.data(), size);
        EXPECT_EQ(agent_message_text(data), "") << size;
        EXPECT_EQ(agent_message_sequence(data), size >= 4 ? 7u : 0u) << size;
    }
}

TEST(MessageData, WordsAndTextsAtTheEdgeOfTheData) {
    const std::vector<unsigned char> d = {1, 0, 0, 0, 'x', 'y'};
    const MessageData data(d.data(), d.size());
    EXPECT_EQ(data.Word(0), 1u);
    EXPECT_EQ(data.Word(3), 0u);  // would reach past the end
    EXPECT_EQ(data.Word(size_t(-2)), 0u);
    EXPECT_EQ(data.Text(4, 100), "xy");
    EXPECT_EQ(data.Text(6, 100), "");
    EXPECT_EQ(data.Text(size_t(-1), 100), "");
}

}  // namespace
}  // namespace rako::cli
