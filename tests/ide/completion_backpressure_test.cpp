// A build whose output and completion arrive faster than the command takes
// them: nothing the command awaits is lost.
#include "commands_fixture.h"

namespace rako::test {
namespace {

// The command's thread handles each line slower than the worker receives
// them, so the completion queue runs full.
void RAKO_CALL slow_build_output(uint32_t, int32_t type, void*) {
    if (type == RAKO_CB_BUILD_OUTPUT) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

class CompletionBackpressure : public IdeTest {
protected:
    void SetUp() override {
        IdeTest::SetUp();
        int32_t port = ide.port();
        ASSERT_EQ(RAKO_OpenConnection(nullptr, &handle, &port, nullptr, 0, slow_build_output, 0, nullptr, 0, nullptr),
                  RAKO_STATUS_SUCCESS);
    }
    LastError last_error() {
        LastError e;
        char text[RAKO_ERROR_TEXT_MAX];
        EXPECT_EQ(RAKO_GetLastError(handle, &e.command, &e.status, text, sizeof text), RAKO_STATUS_SUCCESS);
        e.text = text;
        return e;
    }
};

TEST_F(CompletionBackpressure, CompletionRightBehindAFloodOfOutputEndsTheBuild) {
    constexpr int kLines = 3000;  // far more than the completion queue holds
    Bytes stream;
    for (int i = 0; i < kLines; ++i) {
        Bytes l = build_output("line " + std::to_string(i));
        stream.insert(stream.end(), l.begin(), l.end());
    }
    Bytes done = build_complete(BUILD_COMPLETE_WARNINGS);
    stream.insert(stream.end(), done.begin(), done.end());
    Script s;
    s.glue_first_followup = true;  // response, every line and the completion in one write
    s.followups.push_back({std::move(stream)});
    ide.on(PRJ_BUILD, s);

    ASSERT_EQ(RAKO_PRJ_BUILD(handle, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(last_error(), (LastError{PRJ_BUILD_COMPLETE, DR_STATUS_BUILD_OK_WARNING, "Build completed with warnings\n"}));
    uint32_t size = 0;
    ASSERT_EQ(RAKO_GetBuildOutputSize(handle, &size), RAKO_STATUS_SUCCESS);
    std::string text(size, '\0');
    ASSERT_EQ(RAKO_GetBuildOutput(handle, text.data(), size), RAKO_STATUS_SUCCESS);
    text.resize(size - 1);
    std::string expected;
    for (int i = 0; i < kLines; ++i) expected += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace rako::test
