// CDr3Client: one connection to the IDE, the façade over its parts: the
// process keeper (the IDE it launched), the transport (the socket), the
// reader (framing what the socket brings, by whoever holds the read token),
// the router (where each message goes: the queues, the callback), the
// exchange (the request a command waits on). It runs the worker thread
// that reads when no command does, and owns the transaction buffer, the
// per-thread error records, the build output buffer and the traffic log.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "RAKO.h"
#include "client/build_output_buffer.h"
#include "client/error_records.h"
#include "client/exchange.h"
#include "client/msg_queue.h"
#include "client/process_keeper.h"
#include "client/router.h"
#include "client/signal.h"
#include "client/stream_reader.h"
#include "client/timeouts.h"
#include "client/traffic_log.h"
#include "client/transport.h"
#include "platform/deadline.h"
#include "platform/mutex.h"
#include "platform/platform.h"

namespace rako {

inline constexpr size_t kMaxNameChars = 1023;

// Worker signal values.
inline constexpr int32_t kWorkerStartReading = 3;
inline constexpr int32_t kWorkerStop = 4;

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
    bool Created() const { return created_; }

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
    void BeginClose();
    // A close has begun: commands fail as on a closed connection.
    bool Closing() const { return ending_.load(); }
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
        bool Refused() const { return refused_; }

      private:
        CDr3Client* from_ = nullptr;  // the calling worker's connection
        bool refused_ = false;
    };

    // ---- identity ------------------------------------------------------
    // Null when the connection was opened without a name.
    const char* Name() const { return has_name_ ? name_text_ : nullptr; }
    uint32_t WorkerId() const { return worker_id_.load(std::memory_order_acquire); }
    int32_t Port() const { return port_; }
    bool Connected() const { return connected_.load(); }
    RecursiveMutex& lock() RETURN_CAPABILITY(lock_) { return lock_; }

    // ---- command transaction (caller holds lock()) ----------------------
    void BeginCommand() REQUIRES(lock_);
    [[nodiscard]] int32_t ExecCommand(uint32_t code, uint32_t data_len, const void* data, void* answer,
                                      uint32_t* answer_len, bool raw, bool quiet) REQUIRES(lock_);
    [[nodiscard]] int32_t SendAndWait(DRWIRE_MSG* msg) EXCLUDES(send_lock_);
    // Writes a whole message to the socket without the lock and without
    // waiting for an answer (the build cancel).
    bool SendUnlocked(const DRWIRE_MSG& msg) EXCLUDES(send_lock_);

    void SetError(uint32_t command, uint32_t status, const char* text);
    // The detail of a response or report: "No Error (OK)" for status 0,
    // else the text at data offset 20 bounded by the length at offset 16 and
    // by the message, or "No Extra Information".
    void SetRemoteError(uint32_t command, uint32_t status, const DRWIRE_MSG& msg);
    // Copies the calling thread's record; false when it has none. Takes no
    // connection lock.
    [[nodiscard]] bool GetLastError(uint32_t* command, uint32_t* status, char* text, int32_t text_size);
    ErrorRecords& GetErrorRecords() { return *error_records_; }

    // The running command's side of the router (router.h); the router's
    // batches are the command's, so each holds the connection lock.
    void AwaitCode(uint32_t code) { router_.AwaitCode(code); }
    void ClearAwaitedCodes() { router_.ClearAwaitedCodes(); }
    // Moves the next completion-queue message into the transaction buffer.
    [[nodiscard]] int32_t WaitCompletion(int32_t timeout_ms) REQUIRES(lock_) {
        return router_.WaitCompletion(timeout_ms, *transaction_);
    }
    void FlushCompletions() REQUIRES(lock_) { router_.FlushCompletions(); }
    void PublishHostQueues() REQUIRES(lock_) { router_.PublishHostQueues(); }
    void QueueBuildLine(const DRWIRE_MSG& m) REQUIRES(lock_) { router_.QueueBuildLine(m); }
    void FlushBuildQueue() REQUIRES(lock_) { router_.FlushBuildQueue(); }
    DRWIRE_MSG& Transaction() REQUIRES(lock_) { return *transaction_; }

    // ---- queues and notification --------------------------------------
    CDr3MsgQueue& CompletionQueue() { return router_.CompletionQueue(); }
    CDr3MsgQueue& AsyncQueue(int i) { return router_.AsyncQueue(i); }
    CDr3MsgQueue& BuildQueue() { return router_.BuildQueue(); }
    CDr3MsgQueue& ProgressQueue() { return router_.ProgressQueue(); }
    RAKO_NOTIFY_CB NotifyCallback() const { return router_.NotifyCallback(); }
    void Notify(int32_t type, void* data) { router_.Notify(type, data); }

    // ---- build output buffer (writers hold lock()) ----------------------
    void ClearBuildOutput() REQUIRES(lock_);
    // Appends text and a line feed; false (nothing stored) when it cannot grow.
    bool AppendBuildOutput(const char* text, uint32_t len) REQUIRES(lock_);
    // Length + 1, and a copy with a terminating zero (BUFFER_TOO_SMALL when
    // size is not above the length). Outside a callback they first wait for
    // a running command to end; inside one they take what it has collected
    // so far, as waiting there could wait for the calling thread itself.
    uint32_t BuildOutputSize();
    [[nodiscard]] int32_t CopyBuildOutput(char* buffer, uint32_t size);

    // ---- traffic log ---------------------------------------------------
    TrafficLog& Log() { return log_; }
    void LogCall(const char* trace_name, bool exit, int32_t result = 0) { log_.Call(trace_name, exit, result); }
    void LogMessage(LogDirection d, const DRWIRE_MSG& m) {
        if (log_.Enabled()) log_.Message(d, m);
    }

  private:
    // The tests' and fuzz drivers' way in (tests/support/client_test_access.h).
    friend struct ClientTestAccess;

    void WorkerMain();
    // With the read token: reads and routes what the stream brings; true
    // when it ended, and a connect or disconnect did not replace it.
    [[nodiscard]] bool WorkerRead() REQUIRES(reader_.Token());
    // With the read token: takes up the current stream, unless it is the one
    // being read already.
    void SwitchStream() REQUIRES(reader_.Token());
    // With the read token: the worker's stream from now on (kNoSocket: none).
    void ReadFrom(Transport::Stream stream) REQUIRES(reader_.Token());
    void PostWorker(int32_t value);

    // ---- a command's own read of its response (client_own_read.cpp) ----
    // Takes the read token and keeps the worker's wait off the socket s;
    // false when the worker reads (it holds the token, has not taken up s
    // yet, or the stream has ended).
    [[nodiscard]] bool ClaimOwnRead(platform::Socket s) TRY_ACQUIRE(true, reader_.Token());
    // Gives the socket and the token back, waking the worker when it parked
    // or has something to route.
    void ReleaseOwnRead() RELEASE(reader_.Token());
    // With the claim: reads s until its first whole message.
    // Response: that message was the response, now delivered and logged.
    // Other or TimedOut: something else came first, or the deadline passed:
    // the worker routes what came, in wire order. Ended: the stream ended
    // or broke; the worker routes what came before and reports the loss.
    [[nodiscard]] StreamReader::Own ReadOwnResponse(platform::Socket s, const DRWIRE_MSG* msg,
                                                    platform::SteadyClock::time_point deadline)
        REQUIRES(lock_, reader_.Token());
    // Sends the request and lets go of the send lock; its answer, if it
    // overtook the send.
    [[nodiscard]] Exchange::Answer SendRequest(platform::Socket s, const DRWIRE_MSG& msg, bool& sent)
        RELEASE(send_lock_);
    void OnConnectionLost();
    // Ends the exchange and the completion wait in progress, whose answers
    // can no longer come, so that they do not run into their time-outs.
    void AbortWaits();
    template <class Read>
    auto ReadBuildOutput(Read read);

    // Fields in the order of the connection's description.
    std::atomic<bool> closing_{false};
    std::atomic<bool> ending_{false};  // see BeginClose
    bool has_name_ = false;
    int32_t handle_;
    const ExitRequest ask_exit_;
    RecursiveMutex lock_;
    std::atomic<bool> connected_{false};
    std::atomic<uint32_t> worker_id_{0};
    // Opened once the worker has recorded its identity. Not an atomic wait:
    // GCC 12's library for Windows can lose the notify of one.
    platform::Gate worker_started_{false};
    char name_text_[kMaxNameChars + 1] = {};
    Transport transport_{connected_};
    CDr3Signal worker_signal_;
    // Opened by the worker when the IDE ends the current stream: a
    // disconnect waits for it after GEN_EXIT instead of a fixed time.
    platform::Gate stream_ended_{false};
    ProcessKeeper keeper_;
    int32_t port_ = 0;

    // The running command's; lent to the exchange for one request.
    std::unique_ptr<DRWIRE_MSG> transaction_ PT_GUARDED_BY(lock_);
    platform::SocketWatch watch_;  // the worker's wait
    // The reader receives into it; the router refers the running command
    // to what it awaits there.
    ReceiveRing ring_;
    StreamReader reader_{&ring_};
    std::atomic<uint64_t> own_taken_{0};
    std::atomic<uint64_t> own_handed_back_{0};
    // Shared with the host threads that have a record in it, which take
    // their record out as they end.
    std::shared_ptr<ErrorRecords> error_records_ = std::make_shared<ErrorRecords>();
    // Written under lock_; read also by readers inside a callback, who do
    // not take the connection lock.
    BuildOutputBuffer build_output_;

    // Held while one request is written, so that the build cancel, which
    // takes no connection lock, neither mixes its bytes with another
    // request's nor goes out in another order than its place among the
    // owed answers.
    Mutex send_lock_;
    // Set by the disconnect (under lock_) while it exchanges GEN_EXIT.
    bool disconnecting_ GUARDED_BY(lock_) = false;

    TrafficLog log_;
    // The router hands responses to the exchange; the exchange opens the
    // router's completions when its answer comes.
    Router router_{exchange_, log_, &ring_};
    Exchange exchange_{router_.CompletionsOpen()};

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

    std::thread worker_;
    Mutex shutdown_lock_;  // one Shutdown at a time; the second finds it done
    bool created_ = false;
};

}  // namespace rako
