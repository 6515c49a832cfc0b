// rako_dap_bench: what rako dap adds to a debugger's most frequent round
// trip, a step and the stack trace that follows it, beside the same
// operations made through the library; and how long a launch takes to its
// first stop. Both run against the simulated IDE with the example project.
// Prints `name: value` lines; a failure goes to standard error.
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "RAKO.h"
#include "framing.h"
#include "message.h"
#include "report.h"
#include "sampling.h"

namespace {

using namespace rako::bench;
using rako::dap::Json;

constexpr int kRounds = 7;
// A round's time is divided by this, so 0.05 s for 20 steps is reported as 2.5 ms a step.
constexpr int kStepsPerRound = 20;

void expect(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

// A port nothing listens on, for the IDE the library launches.
int32_t free_port() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    expect(s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
               getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0,
           "no free port");
    close(s);
    return ntohs(a.sin_port);
}

// The library alone: a host that steps and lists the stack with source places.
class LibraryHost {
  public:
    LibraryHost() {
        // Set before the connection opens, because Notify reaches the object through it and would
        // otherwise dereference a null pointer on an early stop report.
        instance = this;
        expect(RAKO_Init(0, 0) == RAKO_STATUS_SUCCESS, "RAKO_Init");
        int32_t port = free_port();
        expect(RAKO_OpenConnection("bench", &h_, &port, RAKO_BENCH_SIM, RAKO_MODE_NORMAL, &LibraryHost::Notify, 0,
                                   nullptr, 0, nullptr) == RAKO_STATUS_SUCCESS,
               "launching the simulated IDE");
        const std::string dr2 = RAKO_BENCH_PROJECT;
        // Eight bytes beyond the path and its terminator, all zeroed first: a 20-character path
        // gives a 29-byte buffer and an nLen of 21.
        std::vector<unsigned char> buf(8 + dr2.size() + 1, 0);
        auto* d = reinterpret_cast<PRJDATA*>(buf.data());
        d->nLen = uint32_t(dr2.size() + 1);
        std::memcpy(d->szNames, dr2.c_str(), dr2.size() + 1);
        expect(RAKO_PRJ_LOAD(h_, d, uint32_t(buf.size())) == RAKO_STATUS_SUCCESS, "loading");
        expect(RAKO_PRJ_BUILD(h_, 0) == RAKO_STATUS_SUCCESS, "building");
        expect(RAKO_DBG_ENTER(h_) == RAKO_STATUS_SUCCESS, "entering the debugger");
        // A target that has already halted needs no wait. A stop report that stays uncollected
        // here does no harm later, because StepAndStack resets the count before it steps.
        int32_t running = 1;
        while (RAKO_DBG_STATUS(h_, &running) == RAKO_STATUS_SUCCESS && running) WaitStop();
    }
    ~LibraryHost() {
        // The connection is closed before instance is cleared, since Notify uses instance without
        // a null check.
        RAKO_CloseConnection(h_, 0);
        RAKO_UnInit();
        instance = nullptr;
    }
    void StepAndStack() {
        {
            // The reset comes before the step: left-over reports would end the wait early, and a
            // reset after the step could erase the very stop that WaitStop needs.
            std::lock_guard<std::mutex> g(lock_);
            stops_ = 0;
        }
        expect(RAKO_DBG_STEP_HLL(h_) == RAKO_STATUS_SUCCESS, "stepping");
        WaitStop();
        iSTACKENUM req{};
        std::vector<STACKENUM> frames(64);
        // Goes in as the room in frames; afterwards it bounds the loop over them.
        int32_t count = 64;
        expect(RAKO_DBG_ENUM_STACK(h_, &req, frames.data(), &count) == RAKO_STATUS_SUCCESS, "stack");
        for (int32_t i = 0; i < count; ++i) {
            ADRMTFL a{};
            a.nFlags = 1;
            a.nAdr = frames[size_t(i)].nAdr;
            std::vector<unsigned char> answer(sizeof(AFLMAP) + 2048);
            uint32_t len = uint32_t(answer.size());
            // Only the cost of the lookup matters here: the answer is dropped and the status is
            // not checked, so a frame without a source place does not end the run.
            RAKO_DBG_ADR_TOFILELINE(h_, &a, reinterpret_cast<AFLMAP*>(answer.data()), &len);
        }
    }

  private:
    static void RAKO_CALL Notify(uint32_t, int32_t type, void* data) {
        const auto* m = static_cast<const DRWIRE_MSG*>(data);
        // Other notifications, and messages with fewer than 8 data bytes, are ignored before the
        // first four bytes are copied out as the kind of event.
        if (type != RAKO_CB_ASYNC_MSG || !m || m->nCode != ASYNC_MSG || m->nDataLen < 8) return;
        uint32_t kind = 0;
        std::memcpy(&kind, m->aData, 4);
        if (kind != DBG_STOP_EXECUTION) return;
        {
            // Counting under the lock keeps a stop from slipping in between WaitStop's check of
            // the count and its sleep, where the wake-up would be lost.
            std::lock_guard<std::mutex> g(instance->lock_);
            ++instance->stops_;
        }
        instance->changed_.notify_all();
    }
    // Takes one stop from the count, so a stop reported before the wait began is found at once.
    // Throws when none arrives within 10 seconds.
    void WaitStop() {
        std::unique_lock<std::mutex> g(lock_);
        expect(changed_.wait_for(g, std::chrono::seconds(10), [&] { return stops_ > 0; }), "no stop report");
        --stops_;
    }

    // The callback is a static function, so it finds its object here; only one LibraryHost may
    // exist at a time.
    static inline LibraryHost* instance = nullptr;
    int32_t h_ = -1;
    std::mutex lock_;
    std::condition_variable changed_;
    int stops_ = 0;
};

// rako dap on pipes, as an editor runs it.
class AdapterClient {
  public:
    AdapterClient() {
        int to_child[2], from_child[2];
        expect(pipe(to_child) == 0 && pipe(from_child) == 0, "pipes");
        pid_ = fork();
        expect(pid_ >= 0, "fork");
        if (pid_ == 0) {
            // Requests arrive on the child's standard input and answers leave on its standard
            // output; standard error stays shared with this program.
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            // If the child kept this write end, its own standard input would never reach end of
            // file after the parent closes its side.
            close(to_child[1]);
            close(from_child[0]);
            execl(RAKO_BENCH_CLI, RAKO_BENCH_CLI, "dap", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and stdio buffers
            // copied from the parent.
            _exit(127);
        }
        // With the child's write end still open here, read would block forever instead of
        // returning 0 once the adapter has ended.
        close(to_child[0]);
        close(from_child[1]);
        out_ = to_child[1];
        in_ = from_child[0];
    }
    ~AdapterClient() {
        // Both pipes are closed before the wait, so an adapter still reading sees the end of its
        // input instead of keeping waitpid blocked.
        close(out_);
        close(in_);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    void Send(const std::string& command, Json args = Json::object()) {
        const std::string body =
            Json{{"seq", ++seq_}, {"type", "request"}, {"command", command}, {"arguments", args}}.dump();
        const std::string framed = rako::dap::frame(body);
        // A short write counts as a failure too; the rest of the frame is not retried.
        expect(write(out_, framed.data(), framed.size()) == ssize_t(framed.size()), "writing to the adapter");
    }
    // Reads until a message of that type and name ("response"/"event").
    Json WaitFor(const char* type, const std::string& name) {
        // Messages that do not match are dropped, so callers must wait in the order of arrival:
        // waiting for "stopped" discards the response to "next" on the way. A failed response
        // throws, whichever request it answers.
        for (;;) {
            // One read can bring several messages, so those already buffered are used up before
            // the next read, which could block.
            while (auto body = reader_.Next()) {
                Json j = Json::parse(*body);
                if (j["type"] == "response" && !j["success"].get<bool>())
                    throw std::runtime_error("adapter: " + j.value("message", std::string()));
                if (j["type"] == type && j[std::string(type) == "event" ? "event" : "command"] == name) return j;
            }
            char buf[65536];
            const ssize_t n = read(in_, buf, sizeof buf);
            expect(n > 0, "the adapter ended");
            reader_.Feed(std::string_view(buf, size_t(n)));
        }
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1, in_ = -1;
    int64_t seq_ = 0;
    rako::dap::FrameReader reader_;
};

}  // namespace

int main() {
    // Writing to an adapter that has ended then returns an error, which Send turns into an
    // exception, instead of killing this process.
    signal(SIGPIPE, SIG_IGN);
    try {
        AdapterClient dap;
        dap.Send("initialize", {{"adapterID", "rako"}});
        dap.WaitFor("response", "initialize");
        // The clock starts after the answer to initialize, which leaves the adapter's own process
        // start out of the launch figure.
        const auto start = Clock::now();
        dap.Send("launch", {{"project", RAKO_BENCH_PROJECT}, {"stopOnEntry", true}});
        dap.WaitFor("event", "initialized");
        dap.Send("configurationDone");
        dap.WaitFor("event", "stopped");
        report("dap_launch_to_first_stop_ms", seconds_since(start) * 1e3, 1);

        LibraryHost library;
        auto adapter_round = [&] {
            auto t = Clock::now();
            for (int i = 0; i < kStepsPerRound; ++i) {
                dap.Send("next", {{"threadId", 1}});
                dap.WaitFor("event", "stopped");
                dap.Send("stackTrace", {{"threadId", 1}});
                dap.WaitFor("response", "stackTrace");
            }
            return seconds_since(t) * 1e3 / kStepsPerRound;
        };
        auto library_round = [&] {
            auto t = Clock::now();
            for (int i = 0; i < kStepsPerRound; ++i) library.StepAndStack();
            return seconds_since(t) * 1e3 / kStepsPerRound;
        };
        // Results come back in the order of the list: ms[0] is the adapter's, ms[1] the library's.
        const std::vector<double> ms = alternate(kRounds, {adapter_round, library_round});
        report("dap_step_stack_adapter_ms", ms[0], 3);
        report("dap_step_stack_library_ms", ms[1], 3);
        // The adapter's share alone: 2.5 ms against 1.9 ms would give 0.6 ms, within the goal.
        report("dap_step_stack_added_ms", ms[0] - ms[1], 3, Goal{Goal::kBelow, 1.0});
        dap.Send("disconnect");
        dap.WaitFor("response", "disconnect");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rako_dap_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
