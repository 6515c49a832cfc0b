// CDr3Client: one connection to the IDE. It owns the socket, the worker
// thread that reads it (a waiting command reads it too, while it holds the
// read token), the six queues, the transaction buffer, the
// per-thread error records, the build output buffer and the traffic log.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "RAKO.h"
#include "client/build_output_buffer.h"
#include "client/error_records.h"
#include "client/launched_process.h"
#include "client/msg_queue.h"
#include "client/owed_answers.h"
#include "client/read_token.h"
#include "client/signal.h"
#include "client/timeouts.h"
#include "client/traffic_log.h"
#include "platform/deadline.h"
#include "platform/mutex.h"
#include "platform/platform.h"
#include "protocol/frame_reader.h"

namespace rako {

inline constexpr Timeout kResponseTimeoutMs{5000};
inline constexpr int kMaxAwaitedCodes = 15;
inline constexpr size_t kMaxNameChars = 1023;
inline constexpr size_t kMaxCommandLine = 2048;
inline constexpr Timeout kIdeReadyTimeoutMs{10000};
// Socket reads land in a stage of this size and are framed from there.
inline constexpr size_t kReceiveStageSize = 64 * 1024;
// While the completion queue is full, the worker looks this often whether
// the message is still awaited.
inline constexpr int32_t kCompletionRoomCheckMs = 100;
// Room for sockets retired before the worker closes them.
inline constexpr size_t kRetiredSocketsReserved = 8;

// Worker signal values.
inline constexpr int32_t kWorkerStartReading = 3;
inline constexpr int32_t kWorkerStop = 4;
// Response signal values.
inline constexpr int32_t kResponseCopied = 1;
inline constexpr int32_t kResponseLost = 2;  // the stream ended: no response will come

class CDr3Client {
  public:
    // The GEN_EXIT exchange of a disconnect. The commands above this layer
    // know how to leave debug mode first, so the opener passes it in.
    using ExitRequest = int32_t (*)(CDr3Client&);

    // Creation: queues, signals, locks, time base, log, worker thread.
    CDr3Client(const char* name, int32_t handle, const char* log_file, bool keep_file, RAKO_LOG_CB log,
               ExitRequest ask_exit);
    virtual ~CDr3Client();
    CDr3Client(const CDr3Client&) = delete;
    CDr3Client& operator=(const CDr3Client&) = delete;

    // False when the queues could not be reserved or the worker not started.
    bool created() const { return created_; }

    // ---- lifecycle -----------------------------------------------------
    [[nodiscard]] int32_t Open(int32_t mode, int32_t port, const char* ide_path, RAKO_NOTIFY_CB notify,
                               uint32_t user_value);
    [[nodiscard]] int32_t Connect();
    [[nodiscard]] int32_t Launch();
    // Returns the connection's port, for the port pool.
    int32_t Disconnect(bool terminate);
    // The host is closing the connection for good; called before the
    // connection lock is taken. A restart in progress gives up its waits, a
    // send that waits for room ends, and no loss is reported any more. No
    // new exchange starts apart from the disconnect's own, and the command
    // waiting for its response ends as for a loss (one waiting for its
    // completion is waited for, as the IDE reports on it).
    void BeginClose() EXCLUDES(pending_lock_);
    // A close has begun: commands fail as on a closed connection.
    bool closing() const { return ending_.load(); }
    // Ends what still runs for the connection once it has left its slot:
    // readers of its queues return RAKO_STATUS_FAILED, the worker ends
    // (after any callback it is running), a launched IDE still running is
    // ended and the log closed, so that no callback of the connection runs
    // any more. Waits for the worker: never to be called on a worker thread.
    void Shutdown();
    // The part of Shutdown that does not wait.
    void Stop();
    // True on the worker thread of any connection (in the callbacks that
    // run there).
    static bool OnWorkerThread();

    // Held by a command that a notification callback issues on another
    // connection, the target. Its answer is read by the target's worker; if
    // that worker's own callback were waiting in turn for a command (on the
    // caller's connection, or further round), neither answer could ever be
    // read. Such a command is refused instead: of two callbacks that command
    // each other's connection, the later one is refused at once and the
    // earlier one gets its answer. Elsewhere the mark does nothing.
    class CalloutMark {
      public:
        CalloutMark() = default;
        explicit CalloutMark(CDr3Client& target);
        CalloutMark(CalloutMark&& other) noexcept : from_(other.from_), refused_(other.refused_) {
            other.from_ = nullptr;
        }
        CalloutMark& operator=(CalloutMark&& other) noexcept;
        ~CalloutMark();
        bool refused() const { return refused_; }

      private:
        CDr3Client* from_ = nullptr;  // the calling worker's connection
        bool refused_ = false;
    };

    // ---- identity ------------------------------------------------------
    int32_t handle() const { return handle_; }
    // Null when the connection was opened without a name.
    const char* name() const { return has_name_ ? name_text_ : nullptr; }
    uint32_t worker_id() const { return worker_id_.load(std::memory_order_acquire); }
    int32_t port() const { return port_; }
    bool connected() const { return connected_.load(); }
    RecursiveMutex& lock() RETURN_CAPABILITY(lock_) { return lock_; }

    // ---- command transaction (caller holds lock()) ----------------------
    void BeginCommand() REQUIRES(lock_);
    [[nodiscard]] int32_t ExecCommand(uint32_t code, uint32_t data_len, const void* data, void* answer,
                                      uint32_t* answer_len, bool raw, bool quiet) REQUIRES(lock_);
    [[nodiscard]] int32_t SendAndWait(DRWIRE_MSG* msg) EXCLUDES(send_lock_, pending_lock_);
    // Writes a whole message to the socket without the lock and without
    // waiting for an answer (the build cancel).
    bool SendUnlocked(const DRWIRE_MSG& msg) EXCLUDES(send_lock_, pending_lock_);

    void SetError(uint32_t command, uint32_t status, const char* text);
    // The detail of a response or report: "No Error (OK)" for status 0,
    // else the text at data offset 20 bounded by the length at offset 16 and
    // by the message, or "No Extra Information".
    void SetRemoteError(uint32_t command, uint32_t status, const DRWIRE_MSG& msg);
    // Copies the calling thread's record; false when it has none. Takes no
    // connection lock.
    [[nodiscard]] bool GetLastError(uint32_t* command, uint32_t* status, char* text, int32_t text_size);
    ErrorRecords& error_records() { return *error_records_; }

    void AwaitCode(uint32_t code);
    void ClearAwaitedCodes();
    // Moves the next completion-queue message into the transaction buffer.
    [[nodiscard]] int32_t WaitCompletion(int32_t timeout_ms) REQUIRES(lock_);
    // Drops every completion-queue message not yet handled.
    void FlushCompletions() REQUIRES(lock_);
    // Wakes host threads reading the build and progress queues, which the
    // running command fills in bursts; hands over the lines still gathered.
    void PublishHostQueues() REQUIRES(lock_);
    DRWIRE_MSG& transaction() REQUIRES(lock_) { return *transaction_; }

    // ---- queues and notification --------------------------------------
    CDr3MsgQueue& completion_queue() { return *queues_[kCompletion]; }
    CDr3MsgQueue& async_queue(int i) { return *queues_[kAsync0 + i]; }
    CDr3MsgQueue& build_queue() { return *queues_[kBuild]; }
    CDr3MsgQueue& progress_queue() { return *queues_[kProgress]; }
    RAKO_NOTIFY_CB notify() const { return notify_; }
    uint32_t user_value() const { return user_value_; }
    // Calls the notification callback, if one is registered, marking the
    // thread as inside it for the time of the call.
    void Notify(int32_t type, void* data);

    // Gathers a line for the build-output queue. Lines are handed over a
    // few at a time, with one visit to the queue's shared state each time.
    void QueueBuildLine(const DRWIRE_MSG& m) REQUIRES(lock_);
    // Drops the queued lines and those gathered.
    void FlushBuildQueue() REQUIRES(lock_);

    // ---- build output buffer (writers hold lock()) ----------------------
    void ClearBuildOutput() REQUIRES(lock_);
    // Appends text and a line feed; false (nothing stored) when it cannot grow.
    bool AppendBuildOutput(const char* text, uint32_t len) REQUIRES(lock_);
    // Writers hold lock() too, so it is enough for a reader.
    std::string_view build_output() const REQUIRES(lock_) { return build_output_.text(); }
    // Length + 1, and a copy with a terminating zero (BUFFER_TOO_SMALL when
    // size is not above the length). Outside a callback they first wait for
    // a running command to end; inside one they take what it has collected
    // so far, as waiting there could wait for the calling thread itself.
    uint32_t BuildOutputSize();
    [[nodiscard]] int32_t CopyBuildOutput(char* buffer, uint32_t size);

    // ---- traffic log ---------------------------------------------------
    TrafficLog& log() { return log_; }
    void LogCall(const char* trace_name, bool exit, int32_t result = 0) { log_.Call(trace_name, exit, result); }
    void LogMessage(LogDirection d, const DRWIRE_MSG& m) {
        if (log_.enabled()) log_.Message(d, m);
    }

    // ---- worker (internal, public for the fuzz and test drivers) -------
    // Frames bytes as they came from the socket and routes every whole
    // message; false on a framing error, after which nothing more is framed.
    [[nodiscard]] bool Receive(const unsigned char* data, size_t len);
    // True while part of a message has been received.
    bool mid_message() const { return reader_->mid_message(); }
    // Routes one framed message as the worker does, and wakes its readers.
    void Dispatch(const DRWIRE_MSG& msg);
    // As when the running command's response has been routed: awaited
    // messages are taken from now on (for drivers that route without a
    // command exchange).
    void OpenCompletions() { completions_open_.store(true, std::memory_order_release); }
    // Wakes the worker's wait as a signal does (for drivers that watch how
    // it waits while a command reads).
    void WakeWorker() { watch_.wake(); }
    // How many waiting commands took their response from their own read,
    // and how many handed the read back to the worker.
    struct OwnReadCounts {
        uint64_t taken = 0;
        uint64_t handed_back = 0;
    };
    OwnReadCounts own_read_counts() const {
        return {own_taken_.load(std::memory_order_relaxed), own_handed_back_.load(std::memory_order_relaxed)};
    }

  private:
    enum { kCompletion, kAsync0, kAsync1, kAsync2, kBuild, kProgress, kQueueCount };

    void WorkerMain();
    // With the read token: routes what a command left staged, then reads
    // what the socket holds and routes every whole message; false when the
    // stream ended, failed or broke the framing rules.
    [[nodiscard]] bool ReadStep();
    // With the read token: takes up the current stream, unless it is the one
    // being read already.
    void SwitchStream() EXCLUDES(socket_lock_);
    // With the read token: the worker's stream from now on (kNoSocket: none).
    void ReadFrom(platform::Socket s, uint64_t generation);
    void PostWorker(int32_t value);

    // ---- a command's own read of its response (client_own_read.cpp) ----
    // Takes the read token and keeps the worker's wait off the socket s;
    // false when the worker reads (it holds the token, has not taken up s
    // yet, or the stream has ended).
    [[nodiscard]] bool ClaimOwnRead(platform::Socket s);
    // Gives the socket and the token back, waking the worker when it parked
    // or has something to route.
    void ReleaseOwnRead();
    enum class OwnRead { Taken, HandedBack, Ended };
    // With the claim: reads s until its first whole message, then lets go.
    // Taken: that message was the response, now delivered and logged.
    // HandedBack: something else came first, or the deadline passed: the
    // worker routes what came, in wire order. Ended: the stream ended or
    // broke; the worker routes what came before and reports the loss.
    [[nodiscard]] OwnRead ReadOwnResponse(platform::Socket s, const DRWIRE_MSG* msg,
                                          platform::SteadyClock::time_point deadline) REQUIRES(lock_);
    enum class Framed { Response, Other, More, Broken };
    // Frames the staged bytes up to the first whole message.
    [[nodiscard]] Framed FrameOwn();
    enum class Delivery {
        Copied,   // to the pending destination: the waiting command must be told
        Stashed,  // the request is still being sent: it finds it there
        Dropped,  // owed to a command that gave up (logged), or unasked
    };
    [[nodiscard]] Delivery DeliverResponse(const DRWIRE_MSG& msg) EXCLUDES(pending_lock_);
    // Before a request goes out: waits while an answer to an earlier
    // request of the same code is owed, which its answer could not be told
    // from. FAILED when a close began meanwhile; TIMEOUT, and nothing may be
    // sent, when it is still owed at the limit: the exchange keeps at least
    // half its time-out for its own answer, lest that be owed in turn.
    [[nodiscard]] int32_t AwaitOwedAnswer(uint32_t code, platform::SteadyClock::time_point limit) REQUIRES(lock_)
        EXCLUDES(pending_lock_);
    void OnConnectionLost();
    // Sends a whole message on s, at most for the response time-out. A peer that
    // takes nothing for that long is as good as lost: the socket is shut
    // down, so that the worker reports the loss as for any other.
    [[nodiscard]] bool Send(platform::Socket s, const void* data, size_t len);
    // Ends the exchange and the completion wait in progress, whose answers
    // can no longer come, so that they do not run into their time-outs.
    void AbortWaits() EXCLUDES(pending_lock_);
    // Routes one message; readers of the queues it went to are woken by
    // PublishRouted, once per received chunk.
    void Route(const DRWIRE_MSG& msg);
    void PublishRouted();
    // Puts the gathered build lines into the build queue (what finds it
    // full is dropped).
    void HandOverBuildLines() REQUIRES(lock_);
    bool IsAwaited(uint32_t kind) const;
    // Hands an awaited message to the running command. Unlike every other
    // queue, a full completion queue is waited on, not dropped from: the
    // command needs each message it awaits (losing a build's completion
    // would leave it waiting out its time-out for a build that has ended).
    void PutCompletion(const DRWIRE_MSG& msg, uint32_t kind);
    void FlushAllQueues();
    template <class Read>
    auto ReadBuildOutput(Read read);
    // Takes the current socket out of use. It is shut down at once (so a
    // blocked read returns) but closed by the worker, which may still be
    // reading it: closing it here would let the next connect reuse the
    // descriptor under the worker's feet.
    void RetireSocket() EXCLUDES(socket_lock_);
    void CloseRetiredSockets() EXCLUDES(socket_lock_);
    platform::Socket current_socket() EXCLUDES(socket_lock_);

    // Fields in the order of the connection's description.
    std::atomic<bool> closing_{false};
    std::atomic<bool> ending_{false};  // see BeginClose
    bool has_name_ = false;
    int32_t handle_;
    const ExitRequest ask_exit_;
    RecursiveMutex lock_;
    std::atomic<bool> auto_launch_{false};
    std::atomic<bool> connected_{false};
    std::atomic<uint32_t> worker_id_{0};
    // Opened once the worker has recorded its identity. Not an atomic wait:
    // GCC 12's library for Windows can lose the notify of one.
    platform::Gate worker_started_{false};
    char name_text_[kMaxNameChars + 1] = {};
    Mutex socket_lock_;
    platform::Socket socket_ GUARDED_BY(socket_lock_) = platform::kNoSocket;
    // Counts connects, so the worker tells an old stream's end from a loss.
    uint64_t generation_ GUARDED_BY(socket_lock_) = 0;
    std::vector<platform::Socket> retired_ GUARDED_BY(socket_lock_);
    CDr3Signal worker_signal_;
    // Opened by the worker when the IDE ends the current stream: a
    // disconnect waits for it after GEN_EXIT instead of a fixed time.
    platform::Gate stream_ended_{false};
    RAKO_NOTIFY_CB notify_ = nullptr;
    uint32_t user_value_ = 0;
    LaunchedProcess process_;
    int32_t port_ = 0;
    std::string command_line_ GUARDED_BY(lock_);
    std::string ide_path_ GUARDED_BY(lock_);
    int32_t mode_ GUARDED_BY(lock_) = 0;

    std::unique_ptr<CDr3MsgQueue> queues_[kQueueCount];
    // The running command's; lent to the worker as pending_ for one exchange.
    std::unique_ptr<DRWIRE_MSG> transaction_ PT_GUARDED_BY(lock_);
    // Completion-queue messages taken but not yet handled by the command.
    std::unique_ptr<MessageBatch> completion_batch_ PT_GUARDED_BY(lock_);
    // Build-output lines not yet handed to the build queue.
    std::unique_ptr<MessageBatch> build_lines_ PT_GUARDED_BY(lock_);
    // Held by whoever reads the socket; it guards the framer, the stage and
    // the read state below.
    ReadToken read_token_;
    platform::SocketWatch watch_;                // the worker's wait
    std::unique_ptr<wire::FrameReader> reader_;  // framing state of this connection
    std::unique_ptr<unsigned char[]> stage_;     // socket reads land here first
    size_t staged_from_ = 0;                     // stage bytes not yet framed: [staged_from_, staged_to_)
    size_t staged_to_ = 0;
    platform::Socket read_socket_ = platform::kNoSocket;  // the stream being read
    uint64_t read_generation_ = 0;
    bool read_ended_ = false;  // a command's own read found the stream ended or broken
    std::atomic<uint64_t> own_taken_{0};
    std::atomic<uint64_t> own_handed_back_{0};
    // Shared with the host threads that have a record in it, which take
    // their record out as they end.
    std::shared_ptr<ErrorRecords> error_records_ = std::make_shared<ErrorRecords>();
    // Written under lock_; read also by readers inside a callback, who do
    // not take the connection lock.
    BuildOutputBuffer build_output_;

    // Pending response destination: set and withdrawn by the commanding
    // thread, consumed by the worker, each under pending_lock_ so that a late
    // response can never land in the next exchange. Until the request has
    // left (armed_), the destination is still being sent from, so a response
    // that overtakes the send waits in stash_.
    Mutex pending_lock_;
    DRWIRE_MSG* pending_ GUARDED_BY(pending_lock_) = nullptr;
    bool armed_ GUARDED_BY(pending_lock_) = false;
    bool stashed_ GUARDED_BY(pending_lock_) = false;
    bool host_exchange_ GUARDED_BY(pending_lock_) = false;  // the pending exchange is not the disconnect's own
    // The answers still owed on the current stream, in wire order; guarded
    // by pending_lock_. Changes are announced on owed_changed_.
    OwedAnswers owed_ GUARDED_BY(pending_lock_);
    std::condition_variable owed_changed_;
    // Held while one request is written, so that the build cancel, which
    // takes no connection lock, neither mixes its bytes with another
    // request's nor goes out in another order than its place among the
    // owed answers.
    Mutex send_lock_;
    // Set by the disconnect (under lock_) while it exchanges GEN_EXIT.
    bool disconnecting_ GUARDED_BY(lock_) = false;
    std::unique_ptr<DRWIRE_MSG> stash_ PT_GUARDED_BY(pending_lock_);
    CDr3Signal response_signal_;

    std::atomic<int> awaited_count_{0};
    // Awaited messages are taken only once the command's own response has
    // been routed: the IDE reports on a command after answering it, so what
    // comes before is left over from an earlier command (the rest of an
    // enumeration that ran out of room, say) and must not pass for this one's.
    std::atomic<bool> completions_open_{false};
    std::atomic<uint32_t> awaited_[kMaxAwaitedCodes] = {};

    // The current stream was made by a restart and has not brought a byte
    // yet. Its loss within a short grace of the restart means the restart
    // failed: that loss was reported already and is not followed by another
    // restart, so an IDE that dies at once is not launched in a loop. Set
    // by the worker's restart, cleared by whoever reads the stream.
    std::atomic<bool> unproven_restart_{false};
    platform::SteadyClock::time_point restarted_at_;  // worker only

    // Commands this connection's worker is running from its notification
    // callback on other connections (CalloutMark).
    std::atomic<int> calling_out_{0};

    TrafficLog log_;
    std::thread worker_;
    Mutex shutdown_lock_;  // one Shutdown at a time; the second finds it done
    bool created_ = false;
};

}  // namespace rako
