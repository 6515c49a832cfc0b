// Hostile projects and clients: sources that would expand, include or
// evaluate without end, a project of 290,000 groups, answers at the largest
// sizes with their length fields checked, and clients that stay silent,
// stop half-way through a message or stop reading.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "sim_harness.h"

namespace rako::simtest {
namespace {

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point t) {
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Each source would keep a build busy for minutes or exhaust memory
// without limits; with them the build ends in an error line naming the
// file and line.
TEST(SimHostile, SourceBombsEndInABuildError) {
    struct Case {
        const char* name;
        Files files;
        const char* where;  // the error line starts with this
        const char* text;   // and holds this
    };
    std::string self_include = "#include \"h.h\"\n#include \"h.h\"\n#include \"h.h\"\n";
    std::string many_includes;
    for (int i = 0; i < 100000; ++i) many_includes += "#include \"x.h\"\n";
    many_includes += "int main(void) { return 0; }\n";
    std::string pyramid = "#define B (B+B+B+B+B+B+B+B+B+B)\n#if B\nint never;\n#endif\nint main(void) { return 0; }\n";
    const Case cases[] = {
        {"expansion",
         {{"main.c", "#define A A A A A A A A A A A\nint x;\nint main(void)\n{\n  x = A;\n  return 0;\n}\n"}},
         "main.c(5): ",
         "error: macro expansion too large"},
        {"self include",
         {{"main.c", "#include \"h.h\"\nint main(void) { return 0; }\n"}, {"h.h", self_include}},
         "h.h(",
         "error: too many errors; compilation stopped"},
        {"include count",
         {{"main.c", many_includes}, {"x.h", "int y;\n"}},
         "main.c(201): ",
         "error: #include limit reached"},
        {"condition", {{"main.c", pyramid}}, "main.c(2): ", "error: #if expression too complex"},
    };
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    for (const auto& k : cases) {
        Files files = k.files;
        files.push_back({"t.dr2", k_project_head});
        files.push_back({"boot.s", k_boot});
        TempProject p(files);
        load(c, p.Path("t.dr2").string());
        auto start = Clock::now();
        BuildRun run = run_build(c, PRJ_BUILD);
        long took = ms_since(start);
        std::printf("%s bomb: build ended after %ld ms\n", k.name, took);
        EXPECT_EQ(run.response.Status(), 0u) << k.name;
        EXPECT_EQ(run.code, std::optional<uint32_t>(BUILD_COMPLETE_ERRORS)) << k.name;
        bool found = false;
        for (const auto& l : run.lines)
            found = found || (l.rfind(k.where, 0) == 0 && l.find(k.text) != std::string::npos);
        EXPECT_TRUE(found) << k.name << ": no line " << k.where << "... " << k.text;
        EXPECT_LT(took, 10000) << k.name;
    }
}

TEST(SimHostile, ProjectOf290000GroupsLoads) {
    TempProject p({});
    std::string path = p.Path("big.dr2").string();
    {
        std::ofstream out(path, std::ios::binary);  // 4 MB of lines, without a CR to each
        out << "[project]\n";
        char line[32];
        for (int i = 0; i < 290000; ++i) {
            std::snprintf(line, sizeof line, "[group %x]\n", i);
            out << line;
        }
    }
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    auto start = Clock::now();
    // The bound is far above the load's time (under a second), so that a
    // sanitizer build on a loaded machine still passes; the time is printed.
    load(c, path, 120000);
    std::printf("290000 groups: loaded after %ld ms\n", ms_since(start));
    c.Send(PRJ_ENUM_GROUPS);
    int items = 0;
    // The list is made whole before its first item leaves.
    while (auto m = c.Next(30000)) {
        if (m->code == PRJ_ENUM_GROUPS_ENU) ++items;
        if (m->code == PRJ_ENUM_GROUPS_END) break;
    }
    EXPECT_EQ(items, 290000);
}

// What each length field of a message says must match what it carries;
// texts cut to fit keep their NUL. Empty when it does.
std::string length_fault(const Msg& m) {
    const size_t n = m.data.size();
    auto nul_at = [&](size_t at) { return at < n && m.data[at] == 0; };
    auto counted = [&](size_t len_at, size_t text_at) {
        size_t len = m.U32(len_at);
        return n == text_at + len + 1 && nul_at(text_at + len);
    };
    auto fault = [&](const char* what) {
        char text[128];
        std::snprintf(text, sizeof text, "code 0x%04X word 0x%04X, %zu bytes: %s", m.code, m.Word(), n, what);
        return std::string(text);
    };
    switch (m.code) {
        case PRJ_BUILD_OUTPUT:
            return counted(0, 8) ? "" : fault("nLen");
        case PRJ_BUILD_COMPLETE:
            return n == 8 ? "" : fault("size");
        case VNT_MESSAGE:
            return counted(4, 8) ? "" : fault("text length");
        case PRJ_ENUM_GROUPS_ENU:
        case PRJ_ENUM_FILES_ENU:
            return counted(8, 12) ? "" : fault("SSTR nLen");
        case DBG_ENUM_SYMTP_ENU:
            return n > 24 && nul_at(n - 1) && std::strlen(reinterpret_cast<const char*>(&m.data[24])) == n - 25
                       ? ""
                       : fault("name");
        case DBG_ENUM_VTR_ENU:
            return n > 52 && nul_at(n - 1) ? "" : fault("name");
        case DBG_ENUM_STACK_ENU:
            return n == 56 ? "" : fault("size");
        case DBG_BP_ENUMERATED:
            return n == 36 + m.U32(8 + 24) ? "" : fault("nExprLen");
        default:
            break;
    }
    if (m.code >= DBG_BP_ENUM_START && m.code <= DBG_ENUM_VTR_END) return n == 8 ? "" : fault("size");
    if (m.code != CMD_RESPONSE && m.code != ASYNC_MSG && m.code != DBG_CHANGE_BP) return fault("unexpected code");
    if (m.Status() != 0 && m.code != DBG_CHANGE_BP)
        return n == 8 || (n >= 20 && n == 20 + m.U32(16)) ? "" : fault("detail length");
    if (m.code == DBG_CHANGE_BP) {
        bool item = (m.Status() >= DR_STATUS_BP_REDEFINED && m.Status() <= DR_STATUS_BP_CREATED) ||
                    m.Status() == DR_STATUS_BP_DELETED;
        return (item ? n == 36 + m.U32(8 + 24) : n >= 20 && n == 20 + m.U32(16)) ? "" : fault("BKRSP or detail");
    }
    if (m.code == ASYNC_MSG) {
        if (m.Word() >= PRJ_PBAR_INIT && m.Word() <= PRJ_PBAR_TEXT)
            return counted(16, 20) ? "" : fault("progress text");
        if (m.Word() == DBG_STOP_EXECUTION || m.Word() == DBG_RESET) return n == 48 ? "" : fault("BPREASON");
        return n == 8 || (n >= 20 && n == 20 + m.U32(16)) ? "" : fault("report");
    }
    switch (m.Word()) {
        case GEN_GET_VERSION:
        case DBG_STATUS:
        case PRJ_ACTIVE_FILES:
            return n == 12 ? "" : fault("nVal");
        case GEN_GET_EXTVERSION:
            return counted(8, 12) ? "" : fault("SSTR");
        case PRJ_GET_DEBUG_TARGET:
            return n == 52 ? "" : fault("DBGTGTOPT");
        case DBG_CALC_EXPRESSION:
        case DBG_VTR_GET:
            return counted(20, 24) ? "" : fault("VSET echo");
        case DBG_MEM_READ:
            return n == 32 + (m.U32(8 + 20) ? 0 : m.U32(8 + 8)) ? "" : fault("nBytes");
        case DBG_MEM_WRITE:
            return n == 32 ? "" : fault("AMEM");
        case DBG_SERIAL_GET:
            return n == 16 + m.U32(12) ? "" : fault("nCount");
        case DBG_SERIAL_PUT:
            return n == 16 ? "" : fault("SERIO");
        case DBG_TIME_INFO:
            return n == 24 ? "" : fault("size");
        case DBG_ADR_SHOWCODE:
            return n == 48 ? "" : fault("size");
        case PRJ_GET_OPTITEM:
        case DBG_ADR_TOFILELINE: {
            // Offsets of NUL-terminated strings from the text area.
            size_t base = m.Word() == PRJ_GET_OPTITEM ? 28 : 48;
            if (n <= base || !nul_at(n - 1)) return fault("text area");
            for (size_t field :
                 m.Word() == PRJ_GET_OPTITEM ? std::vector<size_t>{12, 16, 20, 24} : std::vector<size_t>{20, 24}) {
                size_t at = m.U32(field);
                if (at != 0 && base + at >= n) return fault("offset outside");
            }
            return "";
        }
        default:
            return n == 8 ? "" : fault("payload");
    }
}

// Every code the simulator knows, in three states, with an empty request,
// a short one and one of the largest size; then answers made as long as
// they can be. Each message that comes back is checked.
TEST(SimHostile, EveryAnswerCarriesWhatItsLengthsSay) {
    std::string long_text(40000, 'w');
    std::string main_c =
        "#warning " + long_text + "\nint main(void)\n{\n  vnt_message(\"" + long_text + "\");\n  while (1) {\n  }\n}\n";
    TempProject p({{"t.dr2", k_project_head}, {"main.c", main_c}, {"boot.s", k_boot}});
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    std::vector<std::string> faults;
    int checked = 0;
    auto check = [&](const Msg& m) {
        ++checked;
        std::string f = length_fault(m);
        if (!f.empty()) faults.push_back(f);
    };
    auto check_all = [&](int wait_ms) {
        while (auto m = c.Next(wait_ms)) check(*m);
    };
    // The command's response and whatever came before it.
    auto ask = [&](uint32_t code, const Bytes& data) {
        c.Send(code, data);
        std::vector<Msg> before;
        auto r = c.Until(CMD_RESPONSE, 5000, &before);
        EXPECT_TRUE(r) << std::hex << code;
        if (r) check(*r);
        for (const auto& m : before) check(m);
    };
    std::vector<uint32_t> codes;
    for (uint32_t code = 0; code <= 0x0C; ++code) codes.push_back(code);
    for (uint32_t code = 0x1000; code <= 0x1013; ++code) codes.push_back(code);
    for (uint32_t code = 0x2000; code <= 0x201F; ++code) codes.push_back(code);
    Bytes full = cat({u32le(0), u32le(0), u32le(0), u32le(32751), Bytes(32752, 'A')});
    full.back() = 0;
    auto sweep = [&] {
        for (uint32_t code : codes) {
            if (code == GEN_EXIT || code == PRJ_LOAD || code == PRJ_CLOSE || code == DBG_EXIT ||
                code == PRJ_DEL_GROUP || code == PRJ_DEL_FILE || code == DBG_SLEEP)
                continue;
            ask(code, {});
            ask(code, Bytes(64, 0));
            ask(code, full);
        }
    };
    sweep();
    load(c, p.Path("t.dr2").string());
    sweep();
    // A group and a file with the longest names a request can carry.
    std::string long_name(32768 - 8 - 2 - 100, 'g');
    ask(PRJ_ADD_GROUP, prjdata({long_name}));
    ask(PRJ_ADD_FILE, prjdata({long_name, std::string(90, 'f')}));
    ask(PRJ_ENUM_GROUPS, {});
    ask(PRJ_ENUM_FILES, sstr(long_name));
    // An option value as long as the request allows, read back with the
    // group's long name beside it.
    Bytes value_set = cat({u32le(OPT_CDEF), u32le(1), u32le(0), u32le(0), u32le(10), Bytes(1, 0), text0("Target 1"),
                           text0(std::string(32700, 'v'))});
    ASSERT_EQ(c.Command(PRJ_SET_OPTITEM, value_set).Status(), 0u);
    ask(PRJ_GET_OPTITEM,
        cat({u32le(OPT_CDEF), u32le(1), u32le(0), u32le(0), u32le(0), Bytes(1, 0), text0("Target 1")}));
    // A progress text as long as a request holds.
    ask(PRJ_CMD_PROGRESS, cat({u32le(1), u32le(0), text0(std::string(32768 - 9, 'p'))}));
    ask(PRJ_DEL_GROUP, prjdata({long_name}));
    BuildRun run = run_build(c, PRJ_BUILD);
    ASSERT_EQ(run.code, std::optional<uint32_t>(BUILD_COMPLETE_WARNINGS));
    ASSERT_FALSE(run.lines.empty());
    for (const auto& l : run.lines) EXPECT_LE(l.size(), 32768u - 9);
    // The sweep chose the hardware target.
    ASSERT_EQ(c.Command(PRJ_SET_DEBUG_TARGET, cat({u32le(1), Bytes(40, 0)})).Status(), 0u);
    c.Send(DBG_ENTER);
    auto entered = c.Until(DBG_ENTER, 5000);
    ASSERT_TRUE(entered && entered->Status() == 0u);
    sweep();
    // Serial data beyond one answer stays in the channel for the next.
    std::string serial(32000, 's');
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(c.Command(DBG_SERIAL_PUT,
                            cat({u32le(0), u32le(uint32_t(serial.size())), Bytes(serial.begin(), serial.end())}))
                      .Status(),
                  0u);
    size_t got = 0;
    for (int i = 0; i < 3; ++i) {
        Msg r = c.Command(DBG_SERIAL_GET, cat({u32le(0), u32le(0), Bytes(32768 - 8, 0)}));
        check(r);
        got += r.U32(12);
    }
    EXPECT_EQ(got, 2 * serial.size());
    // The agent's long message while the target runs.
    ask(DBG_START_EXECUTION, {});
    check_all(300);
    EXPECT_GT(checked, 500);
    for (const auto& f : faults) ADD_FAILURE() << f;
}

// A client that stays silent, or stops in the middle of a message, keeps
// the IDE; a second client is refused at once instead of waiting, and the
// first is served afterwards.
TEST(SimHostile, SecondClientIsRefusedWhileTheFirstIsSilent) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    for (bool half_message : {false, true}) {
        SimClient first(sim.Port());
        ASSERT_EQ(first.Command(GEN_UI_LOCK).Status(), 0u);
        Bytes version = cat({u32le(32), u32le(GEN_GET_VERSION), u32le(0), Bytes(20, 0)});
        if (half_message) first.SendRaw(Bytes(version.begin(), version.begin() + 10));
        auto start = Clock::now();
        SimClient second(sim.Port());
        EXPECT_TRUE(second.ClosedByServer(3000)) << "half message: " << half_message;
        std::printf("second client refused after %ld ms\n", ms_since(start));
        if (half_message)
            first.SendRaw(Bytes(version.begin() + 10, version.end()));
        else
            first.Send(GEN_GET_VERSION);
        auto r = first.Until(CMD_RESPONSE, 3000);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->U32(8), 207u);
    }
}

// A client that asks for a lot and reads nothing is dropped after the send
// time-out; the next client is served.
TEST(SimHostile, ClientThatStopsReadingIsDroppedAndTheNextServed) {
    TempProject p({});
    std::string path = p.Path("wide.dr2").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << "[project]\n";
        for (int i = 0; i < 100; ++i) out << "[group " << i << std::string(30000, 'n') << "]\n";
    }
    SimProcess sim({"--pace-ms=0", "--send-timeout-ms=500"});
    ASSERT_TRUE(sim.Ready());
    SimClient silent(sim.Port());
    load(silent, path);
    for (int i = 0; i < 5; ++i) silent.Send(PRJ_ENUM_GROUPS);  // 15 MB of answers, never read
    auto start = Clock::now();
    std::optional<Msg> answer;
    while (!answer && ms_since(start) < 20000) {
        SimClient next(sim.Port());
        next.Send(GEN_GET_VERSION);
        answer = next.Until(CMD_RESPONSE, 1000);
    }
    ASSERT_TRUE(answer) << "the next client was never served";
    std::printf("next client served after %ld ms\n", ms_since(start));
    EXPECT_EQ(answer->U32(8), 207u);
}

TEST(SimHostile, HugeFloatsSaturateInsteadOfOverflowing) {
    TempProject p({{"t.dr2", k_project_head},
                   {"main.c", "int x = 1e300;\nint y;\nint main(void)\n{\n  y = -1e300;\n  while (1) {\n  }\n}\n"},
                   {"boot.s", k_boot}});
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient c(sim.Port());
    load(c, p.Path("t.dr2").string());
    ASSERT_EQ(run_build(c, PRJ_BUILD).code, std::optional<uint32_t>(BUILD_COMPLETE_OK));
    c.Send(DBG_ENTER);
    auto entered = c.Until(DBG_ENTER, 5000);
    ASSERT_TRUE(entered && entered->Status() == 0u);
    ASSERT_EQ(c.Command(DBG_CREATE_BP, bkparm(BRKTYPE_EXEC, "1e300")).Status(), 0u);
    auto refused = c.Until(DBG_CHANGE_BP);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Status(), uint32_t(DR_STATUS_BP_BADADDRESS));
    Msg r = c.Command(DBG_CALC_EXPRESSION, vset("x"));
    ASSERT_EQ(r.Status(), 0u);
    EXPECT_EQ(r.U32(8 + 4), 0xFFFFFFFFu) << "1e300 saturates to the 64-bit maximum, cut to int";
}

}  // namespace
}  // namespace rako::simtest

namespace rako::simtest {
namespace {

// Newcomers are refused side by side, each after its own short grace, not
// one after another.
TEST(SimHostile, TenNewcomersAreRefusedTogether) {
    SimProcess sim;
    ASSERT_TRUE(sim.Ready());
    SimClient first(sim.Port());
    ASSERT_EQ(first.Command(GEN_UI_LOCK).Status(), 0u);
    auto start = Clock::now();
    std::vector<std::unique_ptr<SimClient>> newcomers;
    for (int i = 0; i < 10; ++i) newcomers.push_back(std::make_unique<SimClient>(sim.Port()));
    for (auto& n : newcomers) EXPECT_TRUE(n->ClosedByServer(3000));
    long took = ms_since(start);
    std::printf("ten newcomers refused within %ld ms\n", took);
    EXPECT_LT(took, 1500);
    EXPECT_EQ(first.Command(GEN_GET_VERSION).U32(8), 207u);
}

// The send time-out is for a whole message: a client that takes a little
// now and then is dropped all the same, and the next one is served.
TEST(SimHostile, SlowReaderIsDropped) {
    TempProject p({});
    std::string path = p.Path("wide.dr2").string();
    {
        std::ofstream out(path, std::ios::binary);
        out << "[project]\n";
        for (int i = 0; i < 100; ++i) out << "[group " << i << std::string(30000, 'n') << "]\n";
    }
    SimProcess sim({"--pace-ms=0", "--send-timeout-ms=1000"});
    ASSERT_TRUE(sim.Ready());
    std::atomic<bool> done{false};
    std::thread slow;
    {
        SimClient loader(sim.Port());
        load(loader, path);
    }
    platform::Socket s = platform::connect_loopback(sim.Port());
    ASSERT_NE(s, platform::kNoSocket);
    Bytes enumerate = cat({u32le(32), u32le(PRJ_ENUM_GROUPS), u32le(0), Bytes(20, 0)});
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(platform::send_some(s, enumerate.data(), enumerate.size()), long(enumerate.size()));
    slow = std::thread([&] {
        std::vector<unsigned char> buf(8192);
        while (!done) {
            if (platform::receive_some(s, buf.data(), buf.size()) <= 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    auto start = Clock::now();
    std::optional<Msg> answer;
    while (!answer && ms_since(start) < 20000) {
        SimClient next(sim.Port());
        next.Send(GEN_GET_VERSION);
        answer = next.Until(CMD_RESPONSE, 1000);
    }
    done = true;
    platform::shutdown_socket(s);
    slow.join();
    platform::close_socket(s);
    ASSERT_TRUE(answer) << "the slow reader kept the IDE";
    std::printf("slow reader dropped; next client served after %ld ms\n", ms_since(start));
    EXPECT_EQ(answer->U32(8), 207u);
}

}  // namespace
}  // namespace rako::simtest
