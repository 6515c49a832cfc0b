/*
 * Runs the simulator as a child process and talks to it over a loopback socket. SimProcess starts
 * the program and polls until it accepts; SimClient then frames commands and cuts the incoming
 * bytes into Msg records. Finished messages queue in pending_, and Until, Command, ClosedByServer
 * and run_build all take them through Next, so a message one of them consumes is gone for the
 * others unless it is put back. The free functions build request payloads, and TempProject puts
 * source files on disk for the simulator to load.
 */
#include "sim_harness.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "protocol/wire.h"

namespace rako::simtest {

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kReadyLimitMs = 10000;
}  // namespace

int free_port() {
    platform::Socket s = platform::listen_loopback(0);
    int port = platform::local_port(s);
    platform::close_socket(s);
    return port;
}

// A failed start or an expired limit leaves ready_ false and throws nothing, so callers check
// Ready() before connecting.
SimProcess::SimProcess(std::vector<std::string> extra) : port_(free_port()) {
    std::vector<std::string> args{RAKO_SIM_PROGRAM, "-j0", "-s" + std::to_string(port_)};
    args.insert(args.end(), extra.begin(), extra.end());
    auto start = Clock::now();
    if (!test::start_program(args, program_)) return;
    while (Clock::now() - start < std::chrono::milliseconds(kReadyLimitMs)) {
        // The probe is a real connection: the simulator sees one client come and go before the
        // test's first.
        platform::Socket probe = platform::connect_loopback(port_);
        if (probe != platform::kNoSocket) {
            platform::close_socket(probe);
            ready_ = true;
            ready_after_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

SimProcess::~SimProcess() { test::end_program(program_); }

std::optional<int> SimProcess::WaitExit(int timeout_ms) { return test::wait_program(program_, timeout_ms); }

// A field that does not fit wholly in the data reads as 0: with 6 bytes, offset 4 gives 0.
uint32_t Msg::U32(size_t o) const { return o + 4 <= data.size() ? wire::load_u32(data.data() + o) : 0; }
uint64_t Msg::U64(size_t o) const { return o + 8 <= data.size() ? wire::load_u64(data.data() + o) : 0; }

std::string Msg::Detail() const {
    uint32_t n = U32(16);
    // The size test comes first because the unsigned subtraction would wrap on short data. With 25
    // bytes, n may be at most 5.
    if (data.size() < 20 || n > data.size() - 20) return {};
    return std::string(reinterpret_cast<const char*>(data.data()) + 20, n);
}

std::string Msg::Output() const {
    uint32_t n = U32(0);
    if (data.size() < 8 || n > data.size() - 8) return {};
    return std::string(reinterpret_cast<const char*>(data.data()) + 8, n);
}

SimClient::SimClient(int port) : socket_(platform::connect_loopback(port)) {}

SimClient::~SimClient() { platform::close_socket(socket_); }

void SimClient::SendRaw(const Bytes& b) {
    EXPECT_TRUE(platform::send_all(socket_, b.data(), b.size())) << "the send to the simulated IDE failed";
}

void SimClient::Send(uint32_t code, const Bytes& data) {
    // The first word counts the 32-byte header too: 8 data bytes give 40, the code, then 8, with
    // zeros up to byte 32.
    Bytes m = cat({u32le(uint32_t(data.size() + 32)), u32le(code), u32le(uint32_t(data.size()))});
    m.resize(32, 0);
    m.insert(m.end(), data.begin(), data.end());
    SendRaw(m);
}

std::optional<Msg> SimClient::Next(int timeout_ms) {
    // One deadline covers the whole call, so a message arriving in pieces cannot stretch the wait.
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    platform::Waker waker;
    for (;;) {
        // The queue is served before closed_ is looked at, so messages framed before the stream
        // ended are still delivered.
        if (!pending_.empty()) {
            Msg m = pending_.front();
            pending_.pop_front();
            return m;
        }
        if (closed_) return std::nullopt;
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (left < 0 || waker.Wait(socket_, left) != platform::Waker::Result::Readable) return std::nullopt;
        unsigned char buf[4096];
        long n = platform::receive_some(socket_, buf, sizeof buf);
        if (n <= 0) {
            closed_ = true;
            continue;
        }
        size_t used = 0;
        // One read may hold several messages or part of one; reader_ keeps an unfinished frame for
        // the next read or call.
        while (used < size_t(n) && !closed_) {
            used += reader_.Feed(buf + used, size_t(n) - used);
            if (reader_.GetState() == wire::FrameReader::State::Complete) {
                const DRWIRE_MSG& m = reader_.Message();
                pending_.push_back({m.nCode, Bytes(m.aData, m.aData + wire::data_size(m))});
                reader_.Next();
            } else if (reader_.GetState() == wire::FrameReader::State::Error) {
                closed_ = true;
            }
        }
    }
}

// Messages that arrive meanwhile are discarded. A framing error sets closed_ as well and also
// gives true.
bool SimClient::ClosedByServer(int timeout_ms) {
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < end) {
        if (!Next(50) && closed_) return true;
    }
    return false;
}

Msg SimClient::Command(uint32_t code, const Bytes& data, int timeout_ms) {
    Send(code, data);
    std::vector<Msg> skipped;
    auto r = Until(CMD_RESPONSE, timeout_ms, &skipped);
    // Skipped messages arrived before those still queued, so they return to the front: A, B
    // skipped with C queued gives A, B, C. On a time-out they are put back too, and the result is
    // a Msg with code 0.
    pending_.insert(pending_.begin(), skipped.begin(), skipped.end());
    return r ? *r : Msg{};
}

std::optional<Msg> SimClient::Until(uint32_t code, int timeout_ms, std::vector<Msg>* skipped) {
    auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        // With the time used up, Next(0) still polls the socket once.
        if (left < 0) left = 0;
        auto m = Next(left);
        if (!m) return std::nullopt;
        bool match = m->code == code || (m->code == ASYNC_MSG && m->Word() == code);
        if (match) return m;
        if (skipped) skipped->push_back(*m);
    }
}

BuildRun run_build(SimClient& c, uint32_t command, int line_timeout_ms) {
    BuildRun run;
    run.response = c.Command(command);
    // Output that came ahead of the response was put back by Command, so it is collected here.
    // Other messages are dropped, and code stays empty if the completion never comes.
    while (auto m = c.Next(line_timeout_ms)) {
        if (m->code == PRJ_BUILD_OUTPUT) run.lines.push_back(m->Output());
        if (m->code == PRJ_BUILD_COMPLETE) {
            run.code = m->U32(4);
            break;
        }
    }
    return run;
}

bool BuildRun::HasLine(const std::string& text) const {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// A failed ASSERT leaves only this function; the calling test runs on.
void load(SimClient& c, const std::string& path, int timeout_ms) {
    Bytes d = cat({u32le(uint32_t(path.size() + 1)), u32le(0), text0(path)});
    ASSERT_EQ(c.Command(PRJ_LOAD, d, std::max(timeout_ms, 5000)).Status(), 0u);
    auto done = c.Until(PRJ_LOAD, timeout_ms);
    ASSERT_TRUE(done);
    ASSERT_EQ(done->Status(), 0u) << done->Detail();
}

Bytes u32le(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes text0(const std::string& s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

// Each name ends in a NUL and one more closes the list. The first word is set for a single name
// only: "ab" gives 3, two names give 0.
Bytes prjdata(const std::vector<std::string>& names) {
    Bytes text;
    for (const auto& n : names) text = cat({text, text0(n)});
    text.push_back(0);
    return cat({u32le(uint32_t(names.size() == 1 ? names[0].size() + 1 : 0)), u32le(0), text});
}

Bytes sstr(const std::string& s) { return cat({u32le(uint32_t(s.size())), text0(s)}); }

Bytes vset(const std::string& s) { return cat({Bytes(12, 0), sstr(s)}); }

Bytes amem(uint64_t address, uint32_t n, const Bytes& data) {
    return cat({u32le(uint32_t(address)), u32le(uint32_t(address >> 32)), u32le(n), Bytes(12, 0), data});
}

// The fourth word counts the expression with its NUL but not the last zero byte: "1e300" gives 6.
Bytes bkparm(uint32_t type, const std::string& expression, uint32_t count) {
    return cat({u32le(type), u32le(count), u32le(0), u32le(uint32_t(expression.size() + 1)), u32le(1),
                text0(expression), Bytes(1, 0)});
}

TempProject::TempProject(const Files& files) {
    static std::atomic<int> serial{0};
    // The process id separates test programs running in parallel, the serial number the projects
    // within one.
    dir_ = std::filesystem::temp_directory_path() /
           ("rako-sim-test-" + std::to_string(test::own_process_id()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
    for (const auto& [name, text] : files) {
        std::filesystem::create_directories((dir_ / name).parent_path());
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the simulator opens the file.
        std::ofstream(dir_ / name) << text;
    }
}

TempProject::~TempProject() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
}

std::string example_project() { return RAKO_SIM_EXAMPLE; }

}  // namespace rako::simtest
