// Everything the library needs from the operating system, behind one narrow
// interface. posix/ and win32/ implement it; nothing else in the library
// includes a system header for these services.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace rako::platform {

// ---- sockets layer -------------------------------------------------------

// Starts the sockets layer (version 2.2 where that means something).
[[nodiscard]] bool sockets_start();
void sockets_stop();

using Socket = intptr_t;
inline constexpr Socket kNoSocket = -1;

// A TCP stream socket connected to 127.0.0.1:port with one blocking attempt,
// or kNoSocket.
[[nodiscard]] Socket connect_loopback(int port);
void close_socket(Socket s);
// Ends both directions so that a thread blocked on the socket returns.
void shutdown_socket(Socket s);
// Sends up to len bytes; returns the count sent, or -1 on error.
[[nodiscard]] long send_some(Socket s, const void* data, size_t len);
// Sends every byte, waiting for room in the send buffer as long as the peer
// does not read; false on error. Only for peers of our own.
[[nodiscard]] bool send_all(Socket s, const void* data, size_t len);
enum class SendResult { Sent, Failed, TimedOut, Stopped };
// As send_all, but the wait for room ends when timeout_ms has passed since
// the call (-1: no limit) or stop becomes true. What was sent of the data by
// then stays on the stream, which is then of no further use.
SendResult send_within(Socket s, const void* data, size_t len, int timeout_ms, const std::atomic<bool>& stop);
// Receives up to len bytes; returns the count, 0 when the peer closed the
// stream, or -1 on error.
[[nodiscard]] long receive_some(Socket s, void* data, size_t len);
// As receive_some, but never waits: kNothingWaiting when no byte is there.
inline constexpr long kNothingWaiting = -2;
[[nodiscard]] long receive_waiting(Socket s, void* data, size_t len);
// Readability within timeout_ms (-1: no limit): 1 readable (data, the end of
// the stream or an error to collect), 0 time-out, -1 error.
[[nodiscard]] int wait_readable(Socket s, int timeout_ms);
// The last socket error of the calling thread (errno / WSAGetLastError).
int last_socket_error();

// Server side, used by the test IDE and the simulated IDE.
// Listens on 127.0.0.1:port (0 lets the system choose); kNoSocket on failure.
[[nodiscard]] Socket listen_loopback(int port);
int local_port(Socket s);
// Waits up to timeout_ms (-1: no limit) for a client; kNoSocket on time-out.
[[nodiscard]] Socket accept_client(Socket listener, int timeout_ms);

// ---- wakeable wait -------------------------------------------------------

// Blocks until a socket is readable or another thread calls Wake(). One
// Waker belongs to one waiting thread; Wake() may be called from any thread.
class Waker {
  public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;

    bool Ok() const;
    void Wake();
    enum class Result { Readable, Woken, Timeout, Error };
    // Waits for readability of s (kNoSocket: only for a wake-up) at most
    // timeout_ms (-1: no limit). A wake-up is consumed by the wait that sees it.
    Result Wait(Socket s, int timeout_ms);

  private:
    struct Impl;
    Impl* impl_;
};

// ---- the worker's wait on its socket ----------------------------------------

// One thread waits here for its socket to become readable or for a wake-up.
// Another thread that reads the socket for a while can take it out of that
// wait (mute) and put it back (unmute), both without waking the waiter;
// data that came meanwhile wakes it once the socket is back.
class SocketWatch {
  public:
    // False where muting cannot keep a wait that has begun from waking
    // (Windows): a command reading its own response would then have to wake
    // the worker each time it lets go, which costs more than the hand-over.
    // There no other thread reads the socket: Wait() returns at once and the
    // waiter blocks in Receive().
    static const bool kOthersMayRead;

    SocketWatch();
    ~SocketWatch();
    SocketWatch(const SocketWatch&) = delete;
    SocketWatch& operator=(const SocketWatch&) = delete;

    bool Ok() const;
    // The socket waited on from now on (kNoSocket: none), not muted. It must
    // be taken out (Watch(kNoSocket)) before it is closed.
    void Watch(Socket s);
    void Mute();
    void Unmute();
    // From any thread; a wake-up is consumed by the wait that sees it.
    void Wake();
    enum class Result { Readable, Woken, Timeout, Error };
    // The socket (unless muted) and wake-ups, at most timeout_ms (-1: no limit).
    Result Wait(int timeout_ms);
    // Wake-ups only.
    Result WaitForWake(int timeout_ms);
    // The waiter's receive from the watched socket, as receive_some: where
    // others may read it never waits (kNothingWaiting), elsewhere it blocks
    // until data, the end of the stream or a shutdown.
    [[nodiscard]] long Receive(void* data, size_t len);

  private:
    struct Impl;
    Impl* impl_;
};

// ---- one-permit gate -----------------------------------------------------

// A semaphore with a maximum count of 1: Release() on a gate that already
// holds its permit keeps one permit. A waiter sleeps in the kernel on the
// permit itself, so a hand-over costs the releasing thread one system call
// (none when nobody waits) and the woken thread none after it wakes; a
// condition variable's mutex would cost a further call on each side.
class Gate {
  public:
    // Throws std::bad_alloc or std::runtime_error when it cannot be made.
    explicit Gate(bool initially_open);
    ~Gate();
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    void Release();
    bool TryAcquire();
    // timeout_ms: 0 polls, negative waits without limit.
    bool Acquire(int32_t timeout_ms);

  private:
    struct Impl;
    Impl* impl_;
};

// ---- threads and time ----------------------------------------------------

// A non-zero identity of the calling thread.
uint32_t current_thread_id();
// One pointer per thread, for every thread the library did not start as
// well as its own, that the system ends with the thread: ending(value) runs
// as the thread ends, and the slot reads null from then on. It is the
// system's own per-thread storage, not a thread-local destructor: hosts call
// the library from exit handlers and key destructors, which the C library
// runs after thread-local destructors. A value set again later in the
// thread's end (from another key's destructor) is ended too on POSIX.
// Made once, never destroyed; on Windows at most one per process.
class ThreadSlot {
  public:
    explicit ThreadSlot(void (*ending)(void*));
    ThreadSlot(const ThreadSlot&) = delete;
    ThreadSlot& operator=(const ThreadSlot&) = delete;

    bool Ok() const { return ok_; }
    void* Get() const;
    // False when the value cannot be stored.
    [[nodiscard]] bool Set(void* value);

  private:
    uintptr_t key_ = 0;
    bool ok_ = false;
};
// Milliseconds from an arbitrary start, wrapping at 32 bits.
uint32_t tick_ms();
void sleep_ms(uint32_t ms);

// ---- processes -----------------------------------------------------------

struct Process {
    intptr_t handle = 0;  // pid on POSIX, process handle on Windows
    intptr_t thread = 0;  // main thread handle on Windows
    uint32_t id = 0;
    bool Running() const { return id != 0; }
};

// Starts the IDE as `"<path>" -j<mode> -s<port>`. On POSIX the program gets
// exactly these three arguments and no shell sees them.
[[nodiscard]] bool start_ide(const std::string& path, int mode, int port, Process& out);
// Waits until the process is ready for input: on Windows WaitForInputIdle
// (for a program without a message queue, which that cannot wait for, until
// it accepts a connection on port), elsewhere until it accepts a connection
// on port. False when it is not ready within timeout_ms or exits first. On
// POSIX a process found to have exited is reaped here and marked (handle 0,
// id kept) so that end_process cannot signal a process that later receives
// the same id; on Windows the open handle keeps the id from being reused.
// The wait gives up, false, as soon as cancel becomes true.
[[nodiscard]] bool wait_ide_ready(Process& p, int port, int timeout_ms, const std::atomic<bool>& cancel);
// Waits at most timeout_ms for the process to end on its own; true when it
// has (it is then reaped on POSIX, and end_process only releases it).
bool wait_process_end(Process& p, int timeout_ms);
// Ends the process (exit code 0 where that exists), reaps it and clears p.
void end_process(Process& p);

// ---- files and user interface ---------------------------------------------

bool path_exists(const char* path);
// The library's one message box (a line on standard error where there is no
// desktop).
void error_box(const char* text, const char* caption);

// ---- memory ------------------------------------------------------------

// Zero-filled storage whose pages become resident only when touched.
void* reserve_pages(size_t bytes);
void release_pages(void* p, size_t bytes);

}  // namespace rako::platform
