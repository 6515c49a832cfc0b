// Shared set-up for the typed-command tests: a connection to the test IDE
// with the notification callback and a trace-line recorder, and an IDE that
// is not in debug mode, so that leaving debug answers at once.
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "build_output_text.h"
#include "ide_fixture.h"
#include "protocol/wire.h"

namespace rako::test {

// What the quiet leave-debug step sends when the IDE is not debugging: each
// rejected complex command is still followed by GEN_CPLX_COMPLETE.
inline const std::vector<uint32_t> kLeaveDebugCodes = {DBG_STOP_EXECUTION, GEN_CPLX_COMPLETE, DBG_EXIT,
                                                       GEN_CPLX_COMPLETE};

inline std::vector<uint32_t> after_leaving_debug(std::vector<uint32_t> codes) {
    std::vector<uint32_t> all = kLeaveDebugCodes;
    all.insert(all.end(), codes.begin(), codes.end());
    return all;
}

// The function-trace lines from the tag on ("[T->] CDr3Client::X()",
// "[<-T] CDr3Client::X() = RAKO_STATUS_..."), without padding.
struct TraceLines {
    static inline std::mutex mu;
    static inline std::vector<std::string> lines;

    static void RAKO_CALL Callback(const char* text, int32_t length) {
        std::string entry(text, size_t(length));
        size_t tag = entry.find("[T->]");
        if (tag == std::string::npos) tag = entry.find("[<-T]");
        if (tag == std::string::npos) return;
        entry.erase(0, tag);
        entry.erase(entry.find_last_not_of(' ') + 1);
        std::lock_guard<std::mutex> g(mu);
        lines.push_back(entry);
    }
    static std::vector<std::string> Take() {
        std::lock_guard<std::mutex> g(mu);
        return std::exchange(lines, {});
    }
};

// Every line waiting in the build queue, oldest first; empties it.
inline std::vector<std::string> drain_build_queue(int32_t h) {
    std::vector<std::string> lines;
    char text[RAKO_TEXT_BUFFER_MIN];
    while (RAKO_ReadBuildQ(h, text, 0) == RAKO_STATUS_SUCCESS) lines.emplace_back(text);
    return lines;
}

inline std::string entry_line(const char* name) { return std::string("[T->] CDr3Client::") + name + "()"; }
inline std::string exit_line(const char* name, const char* status) {
    return std::string("[<-T] CDr3Client::") + name + "() = " + status;
}

inline Script rejected(uint32_t status, std::string detail = {}) {
    Script s;
    s.status = status;
    s.with_detail = !detail.empty();
    s.detail = std::move(detail);
    return s;
}

// Accepted at once, then the given messages, in order, in one write.
inline Script followed_by(std::initializer_list<Bytes> messages) {
    Script s;
    s.followups.push_back({concat(messages)});
    return s;
}

// A PRJDATA notification (build output or completion): nLen, nCode, text.
inline Bytes project_data(uint32_t code, uint32_t len, uint32_t completion, const std::string& text) {
    return notification(code, concat({u32le(len), u32le(completion), Bytes(text.begin(), text.end())}));
}
inline Bytes build_output(const std::string& text) {
    return project_data(PRJ_BUILD_OUTPUT, uint32_t(text.size()), 0, text);
}
inline Bytes build_complete(uint32_t completion) { return project_data(PRJ_BUILD_COMPLETE, 0, completion, ""); }

// An enumerated item: the item prefix (command word, status 0), then the item.
inline Bytes enum_item(uint32_t code, uint32_t word, const Bytes& item) {
    return notification(code, concat({u32le(word), u32le(0), item}));
}

// Bytes 0, 1, 2, ... so that a misplaced copy shows.
inline Bytes counting(size_t n, unsigned char first = 1) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(first + i);
    return b;
}

// Table rows print as their name in test listings.
template <class Row>
requires requires(const Row& r) { std::string(r.name); }
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class CommandsTest : public IdeTest {
  protected:
    void SetUp() override {
        IdeTest::SetUp();
        ide_.On(DBG_EXIT, rejected(DR_STATUS_NOT_DEBUGGING, "not debugging"));
        ide_.On(DBG_STOP_EXECUTION, rejected(DR_STATUS_NOT_DEBUGGING, "not debugging"));
        ASSERT_EQ(Open(true, &TraceLines::Callback), RAKO_STATUS_SUCCESS);
        TraceLines::Take();
    }

    // The data section of the last message the IDE received with this code.
    Bytes SentData(uint32_t code) {
        Bytes found;
        for (const Bytes& m : ide_.Received())
            if (wire::load_u32(m.data() + 4) == code) found.assign(m.begin() + wire::kHeaderSize, m.end());
        return found;
    }
};

}  // namespace rako::test
