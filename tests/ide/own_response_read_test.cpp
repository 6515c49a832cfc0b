// A waiting command reads its own response while the worker keeps off the
// socket; everything else stays the worker's: notifications in wire order,
// callbacks on the worker, the loss reported once.
#ifdef _WIN32
#  include <windows.h>
#else
#  include <sys/resource.h>
#endif

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <iostream>
#include <random>
#include <thread>

#include "client/client.h"
#include "client_test_access.h"
#include "commands/gen_exit.h"
#include "ide_fixture.h"
#include "protocol/wire.h"
#include "short_timeouts.h"

namespace rako::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// CPU time the whole process has used, in milliseconds.
double process_cpu_ms() {
#ifdef _WIN32
    FILETIME created, ended, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user);
    auto ticks = [](FILETIME f) { return (uint64_t(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return double(ticks(kernel) + ticks(user)) / 10000.0;
#else
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    auto ms = [](timeval t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(u.ru_utime) + ms(u.ru_stime);
#endif
}

// The connection object itself, for its counts of own reads.
class OwnReadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::sockets_start());
        Notifications::current = &notes_;
    }
    void TearDown() override {
        client_.reset();
        Notifications::current = nullptr;
        platform::sockets_stop();
    }
    void Open(RAKO_NOTIFY_CB notify = &Notifications::Callback) {
        client_ = std::make_unique<CDr3Client>(nullptr, 0, nullptr, false, nullptr, rako::commands::gen_exit);
        ASSERT_TRUE(client_->Created());
        ASSERT_EQ(client_->Open(0, ide_.Port(), nullptr, notify, 0), RAKO_STATUS_SUCCESS);
        ASSERT_TRUE(ide_.WaitClients(1));
    }
    int32_t Exchange(DRWIRE_MSG& m) {
        rako::LockGuard g(client_->lock());
        return client_->SendAndWait(&m);
    }
    int32_t Exchange(uint32_t code) { return Exchange(*raw_message(code)); }

    TestIde ide_;
    Notifications notes_;
    std::unique_ptr<CDr3Client> client_;
};

TEST_F(OwnReadTest, BytesBehindTheResponseAreRoutedWithoutAnotherPacket) {
    Open();
    Script s;
    s.glue_first_followup = true;
    s.followups.push_back({notification(VNT_MESSAGE, {7})});
    ide_.On(GEN_UI_LOCK, s);
    // Until the command took its response from its own read at least once
    // (the worker may win the race for the socket now and then).
    for (int i = 1; i <= 20 && ClientTestAccess::GetOwnReadCounts(*client_).taken == 0; ++i) {
        ASSERT_EQ(Exchange(GEN_UI_LOCK), RAKO_STATUS_SUCCESS);
        // Nothing more comes from the IDE: what lay behind the response is
        // routed from what was already read.
        ASSERT_TRUE(eventually([&] { return notes_.Count(RAKO_CB_ASYNC_MSG) == size_t(i); }, 2000)) << i;
    }
    // Where the worker reads alone, it routes them.
    if (platform::SocketWatch::kOthersMayRead) {
        EXPECT_GT(ClientTestAccess::GetOwnReadCounts(*client_).taken, 0u);
    }
}

// A callback slow enough that a command returning before it would show.
struct SlowCallback {
    static inline std::atomic<int> finished{0};
    static inline std::atomic<uint32_t> worker{0};
    static inline std::atomic<bool> on_worker{true};
    static void RAKO_CALL Callback(uint32_t, int32_t type, void*) {
        if (type != RAKO_CB_ASYNC_MSG) return;
        if (platform::current_thread_id() != worker.load()) on_worker = false;
        std::this_thread::sleep_for(milliseconds(100));
        ++finished;
    }
};

struct BeforeCase {
    const char* name;
    int gap_ms;  // between the notification and the response; -1: one write
};

class NotificationFirst : public OwnReadTest, public ::testing::WithParamInterface<BeforeCase> {};

TEST_P(NotificationFirst, IsDispatchedOnTheWorkerBeforeTheCommandReturns) {
    SlowCallback::finished = 0;
    SlowCallback::on_worker = true;
    Open(&SlowCallback::Callback);
    SlowCallback::worker = client_->WorkerId();
    Script s;
    s.fault = Fault::NoAnswer;
    ide_.On(DBG_RESET, s);
    const Bytes note = notification(VNT_MESSAGE, {1}), answer = response(DBG_RESET, 0);
    std::thread peer([&] {
        ide_.WaitReceived(1);
        if (GetParam().gap_ms < 0) {
            ide_.Push(concat({note, answer}));
        } else {
            ide_.Push(note);
            std::this_thread::sleep_for(milliseconds(GetParam().gap_ms));
            ide_.Push(answer);
        }
    });
    auto m = raw_message(DBG_RESET);
    EXPECT_EQ(Exchange(*m), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(SlowCallback::finished.load(), 1) << "the command returned before the notification was dispatched";
    peer.join();
    EXPECT_EQ(bytes_of(*m), answer);
    EXPECT_TRUE(SlowCallback::on_worker.load());
}

INSTANTIATE_TEST_SUITE_P(Table, NotificationFirst,
                         ::testing::Values(BeforeCase{"one_write", -1}, BeforeCase{"apart", 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnReadTest, WorkerWokenWhileACommandReadsSleepsUntilItLetsGo) {
    Open();
    Script s;
    s.fault = Fault::NoAnswer;
    ide_.On(DBG_RESET, s);
    constexpr int kAnswerAfterMs = 600;
    double cpu_while_waiting = 0;
    std::thread peer([&] {
        ide_.WaitReceived(1);
        std::this_thread::sleep_for(milliseconds(50));
        const double before = process_cpu_ms();
        // The worker finds the command holding the socket each time.
        for (int i = 0; i < 5; ++i) {
            ClientTestAccess::WakeWorker(*client_);
            std::this_thread::sleep_for(milliseconds(50));
        }
        std::this_thread::sleep_for(milliseconds(kAnswerAfterMs - 350));
        cpu_while_waiting = process_cpu_ms() - before;
        ide_.Push(concat({response(DBG_RESET, 0), notification(VNT_MESSAGE, {2})}));
    });
    EXPECT_EQ(Exchange(DBG_RESET), RAKO_STATUS_SUCCESS);
    peer.join();
    // Spinning for the half second would cost about as much CPU time.
    EXPECT_LT(cpu_while_waiting, 100.0);
    // Woken at the release, the worker routes what came behind the response.
    EXPECT_TRUE(eventually([&] { return notes_.Count(RAKO_CB_ASYNC_MSG) == 1; }, 2000));
}

struct EndCase {
    const char* name;
    Bytes bytes;  // what the IDE sends instead of the response
    bool close;   // then it closes the stream
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class StreamEndsDuringTheRead : public OwnReadTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(StreamEndsDuringTheRead, FailsTheCommandAndIsReportedOnce) {
    Open();
    Script s;
    s.fault = Fault::NoAnswer;
    ide_.On(DBG_RESET, s);
    std::thread peer([&] {
        ide_.WaitReceived(1);
        if (!GetParam().bytes.empty()) ide_.Push(GetParam().bytes);
        if (GetParam().close) ide_.DropClient();
    });
    const auto start = Clock::now();
    EXPECT_EQ(Exchange(DBG_RESET), RAKO_STATUS_FAILED);
    EXPECT_LT(Clock::now() - start, milliseconds(3000)) << "the command waited out its time-out";
    peer.join();
    ASSERT_TRUE(eventually([&] { return notes_.Count(RAKO_CB_DISCONNECTED) == 1; }));
    std::this_thread::sleep_for(milliseconds(200));
    EXPECT_EQ(notes_.Count(RAKO_CB_DISCONNECTED), 1u);
    EXPECT_FALSE(client_->Connected());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StreamEndsDuringTheRead,
    ::testing::Values(EndCase{"closed", {}, true}, EndCase{"length_too_short", header(31, CMD_RESPONSE, 0), false},
                      EndCase{"length_too_long", header(32801, CMD_RESPONSE, 32769), false},
                      EndCase{"closed_mid_message", concat({u32le(100), u32le(CMD_RESPONSE)}), true},
                      EndCase{"closed_behind_a_notification", notification(VNT_MESSAGE, {3}), true}),
    [](const auto& info) { return std::string(info.param.name); });

enum class Closer { CloseConnection, UnInit };

class CloseWhileReading : public IdeTest, public ::testing::WithParamInterface<Closer> {};

TEST_P(CloseWhileReading, EndsTheCommandAndReturns) {
    // The close waits for the command, which waits out its time-out.
    ShortTimeouts short_timeouts;
    ASSERT_EQ(Open(true), RAKO_STATUS_SUCCESS);
    Script s;
    s.fault = Fault::NoAnswer;
    ide_.On(GEN_UI_LOCK, s);
    auto busy = std::async(std::launch::async, [&] { return RAKO_GEN_UI_LOCK(handle_); });
    ASSERT_TRUE(ide_.WaitReceived(1));
    // The command is reading by now.
    std::this_thread::sleep_for(milliseconds(100));
    auto closing = std::async(std::launch::async, [&] {
        return GetParam() == Closer::CloseConnection ? RAKO_CloseConnection(handle_, 0) : RAKO_UnInit();
    });
    ASSERT_EQ(closing.wait_for(std::chrono::seconds(7)), std::future_status::ready) << "the close is stuck";
    ASSERT_EQ(busy.wait_for(std::chrono::seconds(1)), std::future_status::ready) << "the command is stuck";
    EXPECT_EQ(closing.get(), RAKO_STATUS_SUCCESS);
    const int32_t r = busy.get();
    EXPECT_TRUE(r == RAKO_STATUS_FAILED || r == RAKO_STATUS_TIMEOUT) << r;
    EXPECT_EQ(notes_.Count(RAKO_CB_DISCONNECTED), 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, CloseWhileReading, ::testing::Values(Closer::CloseConnection, Closer::UnInit),
                         [](const auto& info) {
                             return std::string(info.param == Closer::CloseConnection ? "close" : "uninit");
                         });

// A peer that answers every request with 0 to 3 notifications before and
// after the response, sends notifications of its own every 50 to 450 us,
// and writes each burst in pieces that split messages anywhere. Every
// notification carries its number; every response the request's number and
// how many notifications went out before it.
class InterleavingIde {
  public:
    InterleavingIde() : acceptor_([this] { Serve(); }) {}
    ~InterleavingIde() {
        stopping_ = true;
        listener_.Close();
        acceptor_.join();
    }
    int Port() const { return listener_.Port(); }
    uint32_t NotificationsSent() const { return next_note_.load(); }
    // Returns once no notification of the notifier's own is on its way: a
    // send under way has ended, and none begins after.
    void StopNotifying() {
        std::lock_guard<std::mutex> g(send_lock_);
        quiet_ = true;
    }

  private:
    void Serve() {
        std::unique_ptr<server::Stream> s = listener_.Accept(5000);
        if (!s) return;
        std::thread notifier([&] {
            std::mt19937 rng(2);
            while (!stopping_ && s->Open()) {
                std::this_thread::sleep_for(std::chrono::microseconds(50 + rng() % 400));
                std::lock_guard<std::mutex> g(send_lock_);
                if (quiet_) continue;
                Bytes b = NextNotification(rng);
                SendInPieces(*s, b, rng);
            }
        });
        std::mt19937 rng(1);
        auto m = std::make_unique<DRWIRE_MSG>();
        for (;;) {
            server::Stream::Read r = s->ReadMessage(*m, 100);
            if (stopping_ || (r != server::Stream::Read::Message && r != server::Stream::Read::Timeout)) break;
            if (r == server::Stream::Read::Timeout || m->nDataLen < 4) continue;
            std::lock_guard<std::mutex> g(send_lock_);
            Bytes burst;
            for (uint32_t i = rng() % 4; i > 0; --i) burst = concat({burst, NextNotification(rng)});
            const uint32_t id = wire::load_u32(m->aData);
            burst = concat({burst, response(m->nCode, 0, concat({u32le(id), u32le(next_note_.load())}))});
            for (uint32_t i = rng() % 4; i > 0; --i) burst = concat({burst, NextNotification(rng)});
            SendInPieces(*s, burst, rng);
        }
        s->Close();
        notifier.join();
    }
    Bytes NextNotification(std::mt19937& rng) {
        // Mostly short, now and then one that takes several reads.
        size_t filler = rng() % 16 == 0 ? 20000 : rng() % 600;
        return notification(VNT_MESSAGE, concat({u32le(next_note_++), Bytes(filler, 'n')}));
    }
    static void SendInPieces(server::Stream& s, const Bytes& b, std::mt19937& rng) {
        size_t at = 0;
        while (at < b.size()) {
            size_t piece = rng() % 3 == 0 ? b.size() - at : std::min(b.size() - at, size_t(1 + rng() % 200));
            s.SendBytes(b.data() + at, piece);
            at += piece;
            if (at < b.size() && rng() % 4 == 0) std::this_thread::sleep_for(std::chrono::microseconds(rng() % 100));
        }
    }

    server::Listener listener_{0};
    std::atomic<bool> stopping_{false};
    bool quiet_ = false;  // under send_lock_
    std::mutex send_lock_;
    std::atomic<uint32_t> next_note_{0};
    std::thread acceptor_;
};

// What the callback checks of every notification.
struct InOrder {
    static inline std::atomic<uint32_t> seen{0};
    static inline std::atomic<uint32_t> out_of_order{0};
    static inline std::atomic<uint32_t> off_worker{0};
    static inline std::atomic<uint32_t> worker{0};
    static void RAKO_CALL Callback(uint32_t, int32_t type, void* data) {
        if (type != RAKO_CB_ASYNC_MSG) return;
        if (platform::current_thread_id() != worker.load()) ++off_worker;
        const auto* m = static_cast<const DRWIRE_MSG*>(data);
        if (wire::load_u32(m->aData) != seen.load()) ++out_of_order;
        // Now and then a slow one, while commands go on.
        if (seen.load() % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
        ++seen;
    }
};

TEST(OwnReadUnderNotifications, NothingIsLostReorderedOrTakenByTheWrongReader) {
    ASSERT_TRUE(platform::sockets_start());
    InOrder::seen = InOrder::out_of_order = InOrder::off_worker = 0;
    InterleavingIde ide;
    auto client = std::make_unique<CDr3Client>(nullptr, 0, nullptr, false, nullptr, rako::commands::gen_exit);
    ASSERT_TRUE(client->Created());
    ASSERT_EQ(client->Open(0, ide.Port(), nullptr, &InOrder::Callback, 0), RAKO_STATUS_SUCCESS);
    InOrder::worker = client->WorkerId();

    constexpr int kThreads = 2, kCommands = 600;
    std::atomic<int> wrong{0}, failed{0}, overtaken{0};
    auto commands = [&](int t) {
        std::mt19937 rng(10 + t);
        auto m = std::make_unique<DRWIRE_MSG>();
        for (int i = 0; i < kCommands; ++i) {
            const uint32_t id = uint32_t(t * kCommands + i);
            const uint32_t code = GEN_UI_LOCK + uint32_t(t);
            // Requests of many sizes, up to the largest.
            size_t filler = rng() % 32 == 0 ? DRWIRE_MAX_DATA - 4 : rng() % 300;
            Bytes data = concat({u32le(id), Bytes(filler, 'r')});
            RAKO_CreateMsg(m.get(), code, uint32_t(data.size()), data.data());
            rako::LockGuard g(client->lock());
            if (client->SendAndWait(m.get()) != RAKO_STATUS_SUCCESS) {
                ++failed;
                continue;
            }
            if (m->nCode != CMD_RESPONSE || wire::load_u32(m->aData) != code || wire::load_u32(m->aData + 8) != id)
                ++wrong;
            // What came before the response was dispatched before it returned.
            if (InOrder::seen.load() < wire::load_u32(m->aData + 12)) ++overtaken;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(commands, t);
    for (auto& t : threads) t.join();
    ide.StopNotifying();
    EXPECT_TRUE(eventually([&] { return InOrder::seen.load() == ide.NotificationsSent(); }, 5000))
        << InOrder::seen.load() << " of " << ide.NotificationsSent();

    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(overtaken.load(), 0);
    EXPECT_EQ(InOrder::out_of_order.load(), 0u);
    EXPECT_EQ(InOrder::off_worker.load(), 0u);
    const auto counts = ClientTestAccess::GetOwnReadCounts(*client);
    // A response that overtook its own send needs no read at all.
    EXPECT_LE(counts.taken + counts.handed_back, uint64_t(kThreads * kCommands));
    std::cout << "own reads: " << counts.taken << " taken, " << counts.handed_back << " handed back ("
              << 100.0 * double(counts.taken) / double(kThreads * kCommands) << "% taken); " << ide.NotificationsSent()
              << " notifications\n";
    client.reset();
    platform::sockets_stop();
}

}  // namespace
}  // namespace rako::test
