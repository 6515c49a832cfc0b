/*
 * Runs client sessions: a reader thread turns the stream's bytes into requests for the adapter
 * while the calling thread runs the session. The end of the client and an interruption both reach
 * the adapter as a ClientEnd input. On a socket, run_session joins the reader and returns for the
 * next client; on standard streams it ends the process.
 */
#include "server.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "adapter.h"
#include "framing.h"

namespace rako::dap {

namespace {

// Reads the client's messages into the session until the stream ends or
// cannot be followed any more.
void read_client(Stream& stream, Channel& channel, Adapter& adapter) {
    FrameReader reader;
    char buf[65536];
    std::string end;
    for (;;) {
        const size_t n = stream.Read(buf, sizeof buf);
        if (n == 0) {
            if (reader.Partial()) end = "the client ended in the middle of a message";
            break;
        }
        reader.Feed(std::string_view(buf, n));
        // One read may bring several messages or only part of one; a partial message stays in the
        // reader until more bytes come.
        while (auto body = reader.Next()) {
            channel.Log().Write("<-", *body);
            ParsedMessage m = parse_message(*body);
            if (m.kind == ParsedMessage::Kind::Request)
                adapter.Inputs().Push(std::move(m.request));
            else if (m.kind == ParsedMessage::Kind::Invalid)
                channel.Send(response_to(m.request, false, "bad message: " + m.error));
        }
        // Tested after the loop, so whole messages that came before the framing error have already
        // been handed on.
        if (!reader.Error().empty()) {
            end = reader.Error();
            channel.Send(
                event("output", {{"category", "important"}, {"output", "rako dap: " + end + "; the session ends.\n"}}));
            channel.Send(event("terminated"));
            break;
        }
    }
    adapter.ClientGone();
    // The text is empty when the client ended between two messages.
    adapter.Inputs().Push(ClientEnd{end});
}

// Watches for rako's interruption and ends the session in progress, and
// the serving, the way a client that goes would.
class InterruptWatch {
  public:
    // Without a function to ask, no thread is started, which is why the destructor tests joinable.
    // Otherwise the thread polls every 50 ms and ends after firing once.
    explicit InterruptWatch(std::function<bool()> interrupted) {
        if (!interrupted) return;
        thread_ = std::thread([this, interrupted] {
            while (!stopping_) {
                if (interrupted()) return Fire();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~InterruptWatch() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Shares its lock with Fire: once Serving(nullptr) has returned, Fire cannot reach the adapter
    // any more. If the interruption came before the adapter was registered, its end is pushed
    // here.
    void Serving(Adapter* adapter) {
        std::lock_guard<std::mutex> g(lock_);
        adapter_ = adapter;
        if (fired_ && adapter) adapter->Inputs().Push(ClientEnd{"rako was interrupted"});
    }
    void Listening(Listener* listener) {
        std::lock_guard<std::mutex> g(lock_);
        listener_ = listener;
    }
    bool Fired() {
        std::lock_guard<std::mutex> g(lock_);
        return fired_;
    }

  private:
    void Fire() {
        std::lock_guard<std::mutex> g(lock_);
        fired_ = true;
        if (adapter_) {
            adapter_->ClientGone();
            adapter_->Inputs().Push(ClientEnd{"rako was interrupted"});
        }
        if (listener_) listener_->Close();
    }

    std::mutex lock_;
    Adapter* adapter_ = nullptr;
    Listener* listener_ = nullptr;
    bool fired_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

void run_session(Stream& stream, const ServeOptions& o, TrafficLog& log, InterruptWatch& watch, bool wait_for_reader) {
    Channel channel(stream, log);
    Adapter adapter(channel, o.traffic_log);
    std::thread reader([&] { read_client(stream, channel, adapter); });
    watch.Serving(&adapter);
    adapter.RunSession();
    // Must come before the adapter is destroyed at the end of this function.
    watch.Serving(nullptr);
    if (wait_for_reader) {
        // Closing wakes the reader from a blocked Read; the join then keeps channel and adapter,
        // which the reader uses by reference, alive until it is done.
        stream.Close();
        reader.join();
    } else {
        // Standard input cannot be woken from a read: the process ends
        // with the session (the protocol's rule for adapters on stdio).
        reader.detach();
        // _Exit flushes no buffers and runs no destructors, hence the flush here. 130 is the shell
        // convention for Ctrl+C, 128 plus signal 2.
        std::fflush(nullptr);
        std::_Exit(watch.Fired() ? 130 : 0);
    }
}

}  // namespace

void serve_standard_streams(const ServeOptions& o) {
    TrafficLog log(o.dap_log);
    InterruptWatch watch(o.interrupted);
    auto stream = standard_streams();
    run_session(*stream, o, log, watch, false);
}

void serve_loopback(int port, const ServeOptions& o) {
    std::string error;
    auto listener = Listener::Open(port, error);
    if (!listener) throw std::runtime_error(error);
    std::fprintf(stderr, "rako dap: listening on 127.0.0.1:%d\n", listener->Port());
    std::fflush(stderr);
    TrafficLog log(o.dap_log);
    InterruptWatch watch(o.interrupted);
    // An interruption before this line is caught by the loop's test; a later one closes the
    // listener, which ends a waiting Accept.
    watch.Listening(listener.get());
    while (!watch.Fired()) {
        auto stream = listener->Accept();
        if (!stream) break;
        log.Write("--", "a client connected");
        run_session(*stream, o, log, watch, true);
        log.Write("--", "the client's session ended");
    }
    watch.Listening(nullptr);
}

}  // namespace rako::dap
