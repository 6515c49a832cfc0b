/*
 * Gives each test a private copy of the example project, a free port and a connection to the
 * simulated IDE, and undoes all of it afterwards. SetUp has to run before either launch, which
 * fills handle_, and the other calls go through that handle. Names and expressions are packed into
 * the library's records on the way out and unpacked into strings on the way back. Notifications
 * arrive through a plain callback, so they are kept in globals behind a mutex and cleared for each
 * test.
 */
#include "e2e_fixture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

#include "breakpoint_request.h"
#include "build_output_text.h"
#include "process_tools.h"
#include "platform/platform.h"
#include "server/wire_server.h"
#include "short_timeouts.h"

namespace rako::e2e {

namespace fs = std::filesystem;

namespace {

std::mutex g_mu;
std::vector<Seen> g_seen;

// Flattens a notification to its type, its code and the first word of its data. A disconnect is
// not read as a message, so its code and word stay 0, as does the word of a message with fewer
// than 4 data bytes.
void RAKO_CALL record(uint32_t, int32_t type, void* data) {
    Seen s{type, 0, 0};
    if (type != RAKO_CB_DISCONNECTED) {
        const auto* m = static_cast<const DRWIRE_MSG*>(data);
        s.code = m->nCode;
        if (m->nDataLen >= 4) std::memcpy(&s.word, m->aData, 4);
    }
    std::lock_guard<std::mutex> g(g_mu);
    g_seen.push_back(s);
}

// Packs names behind an 8-byte header whose first four bytes hold the length of what follows. For
// "Source" and "src/a.c" that is 7 + 8 bytes with their terminators, plus 1 for the closing empty
// name: length 16, 24 bytes in all.
std::vector<unsigned char> prjdata(const std::vector<std::string>& names) {
    std::vector<unsigned char> d(8, 0);
    for (const auto& n : names) d.insert(d.end(), n.c_str(), n.c_str() + n.size() + 1);
    if (names.size() > 1) d.push_back(0);  // a list of names ends with an empty one
    uint32_t len = uint32_t(d.size() - 8);
    std::memcpy(d.data(), &len, 4);
    return d;
}

// The i-th name is in the unit that index[i] points to, not in units[i]. The text is cut by nLen
// rather than by a terminator, and a length of zero or less gives an empty name.
std::vector<std::string> units_to_names(const std::vector<SSTR>& units, const std::vector<int32_t>& index,
                                        int32_t count) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < count; ++i) {
        const SSTR& s = units[size_t(index[size_t(i)])];
        names.emplace_back(s.szStr, size_t(s.nLen > 0 ? s.nLen : 0));
    }
    return names;
}

}  // namespace

std::vector<Seen> seen_notifications() {
    std::lock_guard<std::mutex> g(g_mu);
    return g_seen;
}

void SimSession::SetUp() {
    {
        std::lock_guard<std::mutex> g(g_mu);
        // The list outlives a test, so notifications of an earlier one would otherwise be counted
        // in this one.
        g_seen.clear();
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps two runs of the suite on one machine apart.
    std::string leaf = std::string("rako_e2e_") + std::to_string(test::own_process_id()) + "_" +
                       info->test_suite_name() + "_" + info->name();
    std::replace(leaf.begin(), leaf.end(), '/', '_');  // parameterised names hold slashes
    dir_ = fs::path(::testing::TempDir()) / leaf;
    // Leftovers have to go first, because the copy fails on files that already exist.
    fs::remove_all(dir_);
    fs::copy(RAKO_EXAMPLE_PROJECT_DIR, dir_, fs::copy_options::recursive);
    ASSERT_EQ(RAKO_Init(0, 0), RAKO_STATUS_SUCCESS);
    // The probe holds the port only until SetUp returns, which frees it for the simulated IDE to
    // listen on.
    server::Listener probe(0);  // a port nobody uses now
    port_ = probe.Port();
}

void SimSession::TearDown() {
    // The handle is -1 if no connection was opened, or if the test closed it and reset it itself.
    if (handle_ >= 0) {
        // The close that ends every session, checked by no test here (the
        // lifecycle tests close in their bodies): its waits, a second's
        // settle after leaving debug among them, at the test's scale.
        test::ShortTimeouts short_timeouts;
        RAKO_CloseConnection(handle_, 1);
    }
    if (own_sim_.id != 0) test::end_program(own_sim_);
    RAKO_UnInit();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    fs::remove_all(dir_, ec);
}

int32_t SimSession::Launch(bool with_callback) {
    // The library gets a pointer to a copy, so port_ keeps the value chosen in SetUp.
    int32_t p = port_;
    return RAKO_OpenConnection("sim", &handle_, &p, RAKO_SIM_PROGRAM, 0, with_callback ? record : nullptr, 0, nullptr,
                               0, nullptr);
}

int32_t SimSession::LaunchOwn(const std::vector<std::string>& options) {
    std::vector<std::string> args{RAKO_SIM_PROGRAM, "-j0", "-s" + std::to_string(port_)};
    args.insert(args.end(), options.begin(), options.end());
    if (!test::start_program(args, own_sim_)) return RAKO_STATUS_FAILED;
    // Ready once it accepts a connection.
    for (int i = 0; i < 1000; ++i) {
        platform::Socket probe = platform::connect_loopback(port_);
        if (probe != platform::kNoSocket) {
            platform::close_socket(probe);
            int32_t p = port_;
            // Without a program path the library connects to the process started above instead of
            // launching one.
            return RAKO_OpenConnection("own sim", &handle_, &p, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return RAKO_STATUS_FAILED;
}

int32_t SimSession::Load(const std::string& dr2) {
    auto d = prjdata({dr2});
    return RAKO_PRJ_LOAD(handle_, reinterpret_cast<PRJDATA*>(d.data()), uint32_t(d.size()));
}

int32_t SimSession::AddGroup(const std::string& group) {
    auto d = prjdata({group});
    return RAKO_PRJ_ADD_GROUP(handle_, reinterpret_cast<PRJDATA*>(d.data()), uint32_t(d.size()));
}

int32_t SimSession::AddFile(const std::string& group, const std::string& file) {
    auto d = prjdata({group, file});
    return RAKO_PRJ_ADD_FILE(handle_, reinterpret_cast<PRJDATA*>(d.data()), uint32_t(d.size()));
}

void SimSession::WriteSource(const std::string& relative, const std::string& text) {
    fs::create_directories((dir_ / relative).parent_path());
    // The temporary stream closes at the end of the statement, so the text is written before a
    // build can read it.
    std::ofstream(dir_ / relative) << text;
}

std::string SimSession::BuildOutput() { return test::build_output_text(handle_); }

std::vector<std::string> SimSession::EnumGroups() {
    std::vector<SSTR> units(64);
    std::vector<int32_t> index(64);
    int32_t count = 64;
    EXPECT_EQ(RAKO_PRJ_ENUM_GROUPS(handle_, units.data(), index.data(), &count), RAKO_STATUS_SUCCESS);
    return units_to_names(units, index, count);
}

std::vector<std::string> SimSession::EnumFiles(const std::string& group) {
    SSTR g{};
    g.nLen = int32_t(group.size());
    std::memcpy(g.szStr, group.c_str(), group.size() + 1);
    std::vector<SSTR> units(64);
    std::vector<int32_t> index(64);
    int32_t count = 64;
    // The length counts the 4-byte nLen, the name and its terminator: 4 + 6 + 1 = 11 for "Source".
    EXPECT_EQ(RAKO_PRJ_ENUM_FILES(handle_, &g, uint32_t(4 + group.size() + 1), units.data(), index.data(), &count),
              RAKO_STATUS_SUCCESS);
    return units_to_names(units, index, count);
}

void SimSession::EnterDebugger() {
    ASSERT_EQ(Load(ProjectFile()), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_PRJ_BUILD(handle_, 0), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_DBG_ENTER(handle_), RAKO_STATUS_SUCCESS);
    // Left in the queue, the halt at main would be taken by the next WaitForStop for the stop it
    // is waiting for.
    ASSERT_EQ(RAKO_FlushAsyncQ(handle_, 0), RAKO_STATUS_SUCCESS);
}

int32_t SimSession::CreateBreakpoint(const std::string& expression, BKRSP& out) {
    test::BreakpointRequest p = test::exec_breakpoint(expression);
    uint32_t len = sizeof out;
    return RAKO_DBG_CREATE_BP(handle_, &p.record, sizeof p.record, &out, &len);
}

// Reads queue 0 until a stop report comes, discarding other messages on the way. The time-out
// applies to each read, so the whole wait can be longer when other messages keep arriving.
bool SimSession::WaitForStop(BPREASON& reason, int timeout_ms) {
    auto m = std::make_unique<DRWIRE_MSG>();
    while (RAKO_ReadAsyncQ(handle_, 0, m.get(), timeout_ms) == RAKO_STATUS_SUCCESS) {
        uint32_t kind;
        std::memcpy(&kind, m->aData, 4);
        // The kind is in the first four data bytes and the reason starts at byte 8, so a message
        // too short to hold both is passed over.
        if (m->nCode == ASYNC_MSG && kind == DBG_STOP_EXECUTION && m->nDataLen >= 8 + sizeof reason) {
            std::memcpy(&reason, m->aData + 8, sizeof reason);
            return true;
        }
    }
    return false;
}

int32_t SimSession::Evaluate(const std::string& expression, TVAL& out) {
    VSET v{};
    v.str.nLen = int32_t(expression.size());
    std::memcpy(v.str.szStr, expression.c_str(), expression.size() + 1);
    int32_t r = RAKO_DBG_CALC_EXPRESSION(handle_, &v, sizeof v);
    // Copied whatever the result, so callers check the returned status before using the value.
    out = v.val;
    return r;
}

}  // namespace rako::e2e
