// The operating-system layer through its own interface: loopback sockets,
// the wakeable wait, the one-permit gate, time, thread identity, files and page reservation.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "unit/port_helpers.h"

#if defined(__unix__)
#  include <fcntl.h>
#  include <netinet/in.h>
#  include <netinet/tcp.h>
#  include <sys/socket.h>
#elif defined(_WIN32)
#  include <winsock2.h>
#  include <windows.h>
#endif

namespace {

namespace pf = rako::platform;
using R = pf::Waker::Result;

// A connected pair on the loopback interface.
struct Pair {
    // All three start as kNoSocket, so the destructor can run over them even when the constructor
    // stopped early.
    pf::Socket listener = pf::kNoSocket;
    pf::Socket client = pf::kNoSocket;
    pf::Socket server = pf::kNoSocket;

    Pair() {
        listener = pf::listen_loopback(0);
        if (listener == pf::kNoSocket) return;
        client = pf::connect_loopback(pf::local_port(listener));
        server = pf::accept_client(listener, 5000);
    }
    ~Pair() {
        for (pf::Socket s : {client, server, listener}) pf::close_socket(s);
    }
    bool Ok() const { return client != pf::kNoSocket && server != pf::kNoSocket; }
};

using rako::test::unused_port;

TEST(Sockets, ListenerOnPortZeroGetsARealPort) {
    pf::Socket l = pf::listen_loopback(0);
    ASSERT_NE(l, pf::kNoSocket);
    EXPECT_GT(pf::local_port(l), 0);
    pf::close_socket(l);
}

TEST(Sockets, ConnectWithoutListenerFails) {
    EXPECT_EQ(pf::connect_loopback(unused_port()), pf::kNoSocket);
    EXPECT_EQ(pf::connect_loopback(0), pf::kNoSocket);
    // 70000 does not fit in 16 bits. Cut down silently it would become port 4464, so it has to be
    // refused and not shortened.
    EXPECT_EQ(pf::connect_loopback(70000), pf::kNoSocket);
}

TEST(Sockets, AcceptTimesOutWithoutClient) {
    pf::Socket l = pf::listen_loopback(0);
    ASSERT_NE(l, pf::kNoSocket);
    // A time-out of 0 only polls; the next call really waits before it gives up.
    EXPECT_EQ(pf::accept_client(l, 0), pf::kNoSocket);
    EXPECT_EQ(pf::accept_client(l, 20), pf::kNoSocket);
    pf::close_socket(l);
}

TEST(Sockets, SendAllDeliversEveryByteInOrder) {
    Pair p;
    ASSERT_TRUE(p.Ok());
    // Far more than the socket buffers hold, so that sends are partial.
    std::vector<unsigned char> out(8 * 1024 * 1024);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(i * 31 + i / 4096);
    std::vector<unsigned char> in;
    in.reserve(out.size());
    std::thread reader([&] {
        unsigned char buf[65536];
        while (in.size() < out.size()) {
            long n = pf::receive_some(p.server, buf, sizeof buf);
            if (n <= 0) return;
            in.insert(in.end(), buf, buf + n);
        }
    });
    EXPECT_TRUE(pf::send_all(p.client, out.data(), out.size()));
    reader.join();
    EXPECT_TRUE(in == out);
}

TEST(Sockets, ReceiveReportsTheEndOfTheStream) {
    Pair p;
    ASSERT_TRUE(p.Ok());
    ASSERT_EQ(pf::send_some(p.server, "xy", 2), 2);
    pf::close_socket(p.server);
    p.server = pf::kNoSocket;
    char buf[8];
    EXPECT_EQ(pf::receive_some(p.client, buf, sizeof buf), 2);
    EXPECT_EQ(pf::receive_some(p.client, buf, sizeof buf), 0);
}

TEST(Sockets, SendingToAClosedPeerFailsWithoutKillingTheProcess) {
    Pair p;
    ASSERT_TRUE(p.Ok());
    pf::close_socket(p.server);
    p.server = pf::kNoSocket;
    // The first sends may still be accepted locally; a reset follows.
    const char chunk[1024] = {};
    bool failed = false;
    for (int i = 0; i < 1000 && !failed; ++i) {
        failed = !pf::send_all(p.client, chunk, sizeof chunk);
        if (!failed) pf::sleep_ms(1);
    }
    EXPECT_TRUE(failed);
    EXPECT_NE(pf::last_socket_error(), 0);
}

// A peer that never reads: the sender fills both buffers, then waits.
TEST(Sockets, BoundedSendGivesUpOnAPeerThatStopsReading) {
    Pair p;
    ASSERT_TRUE(p.Ok());
    std::vector<char> block(32 << 20, 'x');  // far more than both buffers hold
    const std::atomic<bool> no_stop{false};
    const uint32_t start = pf::tick_ms();
    EXPECT_EQ(pf::send_within(p.client, block.data(), block.size(), 300, no_stop), pf::SendResult::TimedOut);
    const uint32_t spent = pf::tick_ms() - start;
    EXPECT_GE(spent, 290u);
    EXPECT_LT(spent, 3000u);
}

TEST(Sockets, BoundedSendEndsWhenItsStopIsSet) {
    Pair p;
    ASSERT_TRUE(p.Ok());
    std::vector<char> block(32 << 20, 'x');  // far more than both buffers hold
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        pf::sleep_ms(100);
        stop = true;
    });
    const uint32_t start = pf::tick_ms();
    EXPECT_EQ(pf::send_within(p.client, block.data(), block.size(), -1, stop), pf::SendResult::Stopped);
    EXPECT_LT(pf::tick_ms() - start, 3000u);
    stopper.join();
}

TEST(Sockets, BoundedSendDeliversEverythingToAReadingPeer) {
    Pair p;
    ASSERT_TRUE(p.Ok());
    std::vector<char> block(4 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 7);
    std::vector<char> got;
    std::thread reader([&] {
        char buf[65536];
        while (got.size() < block.size()) {
            long n = pf::receive_some(p.server, buf, sizeof buf);
            if (n <= 0) break;
            got.insert(got.end(), buf, buf + n);
        }
    });
    const std::atomic<bool> no_stop{false};
    EXPECT_EQ(pf::send_within(p.client, block.data(), block.size(), 10000, no_stop), pf::SendResult::Sent);
    reader.join();
    EXPECT_TRUE(got == block);
}

TEST(Sockets, ShutdownEndsABlockedReceive) {
    Pair p;
    ASSERT_TRUE(p.Ok());
    std::atomic<long> got{-2};
    std::thread reader([&] {
        char buf[8];
        got = pf::receive_some(p.client, buf, sizeof buf);
    });
    pf::sleep_ms(20);
    pf::shutdown_socket(p.client);
    reader.join();
    EXPECT_LE(got.load(), 0);
}

TEST(Waker, WakeUpIsConsumedByTheWaitThatSeesIt) {
    pf::Waker w;
    ASSERT_TRUE(w.Ok());
    EXPECT_EQ(w.Wait(pf::kNoSocket, 0), R::Timeout);
    w.Wake();
    w.Wake();  // two wake-ups before a wait count as one
    EXPECT_EQ(w.Wait(pf::kNoSocket, 0), R::Woken);
    EXPECT_EQ(w.Wait(pf::kNoSocket, 0), R::Timeout);
}

TEST(Waker, WakeFromAnotherThreadEndsAnUnlimitedWait) {
    pf::Waker w;
    std::thread waker([&] {
        pf::sleep_ms(20);
        w.Wake();
    });
    EXPECT_EQ(w.Wait(pf::kNoSocket, -1), R::Woken);
    waker.join();
}

TEST(Waker, ReportsAReadableSocketAndItsHangUp) {
    Pair p;
    ASSERT_TRUE(p.Ok());
    pf::Waker w;
    EXPECT_EQ(w.Wait(p.client, 0), R::Timeout);
    ASSERT_EQ(pf::send_some(p.server, "a", 1), 1);
    EXPECT_EQ(w.Wait(p.client, 1000), R::Readable);
    char c;
    ASSERT_EQ(pf::receive_some(p.client, &c, 1), 1);
    pf::close_socket(p.server);
    p.server = pf::kNoSocket;
    EXPECT_EQ(w.Wait(p.client, 1000), R::Readable);
    EXPECT_EQ(pf::receive_some(p.client, &c, 1), 0);
}

TEST(Waker, WakeUpAndWaitingDataAreBothSeen) {
    Pair p;
    ASSERT_TRUE(p.Ok());
    pf::Waker w;
    ASSERT_EQ(pf::send_some(p.server, "a", 1), 1);
    ASSERT_EQ(w.Wait(p.client, 1000), R::Readable);  // the byte is there, and a wait does not take it
    w.Wake();
    EXPECT_EQ(w.Wait(p.client, 1000), R::Woken);
    EXPECT_EQ(w.Wait(p.client, 1000), R::Readable);
}

#if defined(__unix__)
TEST(Sockets, StreamsSendAtOnceAndStayOutOfLaunchedPrograms) {
    Pair p;
    ASSERT_TRUE(p.Ok());
    for (pf::Socket s : {p.client, p.server, p.listener}) {
        EXPECT_TRUE(::fcntl(static_cast<int>(s), F_GETFD) & FD_CLOEXEC);
    }
    for (pf::Socket s : {p.client, p.server}) {
        int on = 0;
        socklen_t len = sizeof on;
        ASSERT_EQ(::getsockopt(static_cast<int>(s), IPPROTO_TCP, TCP_NODELAY, &on, &len), 0);
        EXPECT_NE(on, 0);
    }
}
#elif defined(_WIN32)
TEST(Sockets, StreamsSendAtOnceAndStayOutOfLaunchedPrograms) {
    Pair p;
    ASSERT_TRUE(p.Ok());
    for (pf::Socket s : {p.client, p.server, p.listener}) {
        DWORD flags = 0;
        ASSERT_TRUE(::GetHandleInformation(reinterpret_cast<HANDLE>(s), &flags));
        EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
    }
    for (pf::Socket s : {p.client, p.server}) {
        BOOL on = FALSE;
        int len = sizeof on;
        ASSERT_EQ(::getsockopt(static_cast<SOCKET>(s), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&on), &len),
                  0);
        EXPECT_TRUE(on);
    }
}

// The Windows wait selects network events on the socket, which makes it
// non-blocking; a receive after the wait must block again.
TEST(Waker, SocketBlocksAgainAfterTheWait) {
    Pair p;
    ASSERT_TRUE(p.Ok());
    pf::Waker w;
    EXPECT_EQ(w.Wait(p.client, 0), R::Timeout);
    std::thread sender([&] {
        pf::sleep_ms(50);
        EXPECT_EQ(pf::send_some(p.server, "z", 1), 1);
    });
    char c = 0;
    EXPECT_EQ(pf::receive_some(p.client, &c, 1), 1);
    EXPECT_EQ(c, 'z');
    sender.join();
}

// A network event recorded for data that a receive has taken since must
// not make the next wait report a readable socket.
TEST(Waker, DataAlreadyTakenIsNotReadableAgain) {
    Pair p;
    ASSERT_TRUE(p.Ok());
    pf::Waker w;
    ASSERT_EQ(pf::send_some(p.server, "ab", 2), 2);
    ASSERT_EQ(w.Wait(p.client, 1000), R::Readable);
    char buf[2];
    long got = pf::receive_some(p.client, buf, 1);
    ASSERT_EQ(got, 1);
    EXPECT_EQ(w.Wait(p.client, 1000), R::Readable) << "one byte is still there";
    ASSERT_EQ(pf::receive_some(p.client, buf, 1), 1);
    EXPECT_EQ(w.Wait(p.client, 50), R::Timeout);
}
#endif

TEST(Gate, HoldsAtMostOnePermit) {
    pf::Gate g(true);
    g.Release();  // already open: still one permit
    EXPECT_TRUE(g.TryAcquire());
    EXPECT_FALSE(g.TryAcquire());
    EXPECT_FALSE(g.Acquire(0));
    EXPECT_FALSE(g.Acquire(20));
    g.Release();
    EXPECT_TRUE(g.Acquire(20));
}

// Two threads hand a permit back and forth through two gates: a lost
// wake-up leaves one side waiting out its time-out.
TEST(Gate, PingPongLosesNoWakeUp) {
    constexpr int kRounds = 20000;
    pf::Gate ping(false), pong(false);
    std::atomic<int> missed{0};
    std::thread other([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (!ping.Acquire(10000)) ++missed;
            pong.Release();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        ping.Release();
        if (!pong.Acquire(10000)) ++missed;
    }
    other.join();
    EXPECT_EQ(missed.load(), 0);
}

// Each release lets exactly one of several sleeping waiters through.
TEST(Gate, EachReleaseWakesOneOfSeveralWaiters) {
    constexpr int kWaiters = 4;
    pf::Gate g(false);
    std::atomic<int> through{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i)
        waiters.emplace_back([&] {
            if (g.Acquire(-1)) ++through;
        });
    for (int i = 1; i <= kWaiters; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        g.Release();
        for (int spin = 0; spin < 1000 && through.load() < i; ++spin)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(through.load(), i);
    }
    for (auto& t : waiters) t.join();
    EXPECT_FALSE(g.TryAcquire());
}

TEST(System, ThreadIdsAreNonZeroStableAndDistinct) {
    const uint32_t mine = pf::current_thread_id();
    EXPECT_NE(mine, 0u);
    EXPECT_EQ(pf::current_thread_id(), mine);
    std::vector<uint32_t> ids(8);
    std::vector<std::thread> threads;
    // Each thread writes only its own element. The vector has its full size before the threads
    // start, so the captured references stay valid.
    for (auto& id : ids) threads.emplace_back([&id] { id = pf::current_thread_id(); });
    for (auto& t : threads) t.join();
    std::set<uint32_t> distinct(ids.begin(), ids.end());
    distinct.insert(mine);
    // Eight thread ids and the main thread's make nine; a duplicate would shrink the set.
    EXPECT_EQ(distinct.size(), ids.size() + 1);
    EXPECT_EQ(distinct.count(0u), 0u);
}

TEST(System, SleepLetsTheTickCounterAdvance) {
    const uint32_t start = pf::tick_ms();
    pf::sleep_ms(30);
    // The sleep may take longer than asked but must not end early by this counter.
    EXPECT_GE(pf::tick_ms() - start, 30u);
}

TEST(System, PathExistsForFilesAndFoldersOnly) {
    const auto dir = std::filesystem::temp_directory_path();
    EXPECT_TRUE(pf::path_exists(dir.string().c_str()));
    EXPECT_FALSE(pf::path_exists((dir / "rako-no-such-entry-8d1f").string().c_str()));
    // An empty or null path counts as not existing and must not crash.
    EXPECT_FALSE(pf::path_exists(""));
    EXPECT_FALSE(pf::path_exists(nullptr));
}

TEST(System, ReservedPagesAreZeroAndWritable) {
    // The odd 123 bytes keep the size from being a multiple of the page size, so the last byte
    // lies in a page that is only partly asked for.
    const size_t bytes = 3 * 1024 * 1024 + 123;
    auto* p = static_cast<unsigned char*>(pf::reserve_pages(bytes));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[bytes / 2], 0);
    EXPECT_EQ(p[bytes - 1], 0);
    // Writes the whole range, so each page has to be usable and not just the three probed above.
    std::memset(p, 0x5A, bytes);
    EXPECT_EQ(p[bytes - 1], 0x5A);
    // The release is given the same size as the reservation.
    pf::release_pages(p, bytes);
    EXPECT_EQ(pf::reserve_pages(0), nullptr);
}

}  // namespace
