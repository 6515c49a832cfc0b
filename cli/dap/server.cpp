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
        const size_t n = stream.read(buf, sizeof buf);
        if (n == 0) {
            if (reader.partial()) end = "the client ended in the middle of a message";
            break;
        }
        reader.feed(std::string_view(buf, n));
        while (auto body = reader.next()) {
            channel.log().write("<-", *body);
            ParsedMessage m = parse_message(*body);
            if (m.kind == ParsedMessage::Kind::Request)
                adapter.inputs().push(std::move(m.request));
            else if (m.kind == ParsedMessage::Kind::Invalid)
                channel.send(response_to(m.request, false, "bad message: " + m.error));
        }
        if (!reader.error().empty()) {
            end = reader.error();
            channel.send(
                event("output", {{"category", "important"}, {"output", "rako dap: " + end + "; the session ends.\n"}}));
            channel.send(event("terminated"));
            break;
        }
    }
    adapter.client_gone();
    adapter.inputs().push(ClientEnd{end});
}

// Watches for rako's interruption and ends the session in progress, and
// the serving, the way a client that goes would.
class InterruptWatch {
  public:
    explicit InterruptWatch(std::function<bool()> interrupted) {
        if (!interrupted) return;
        thread_ = std::thread([this, interrupted] {
            while (!stopping_) {
                if (interrupted()) return fire();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~InterruptWatch() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    void serving(Adapter* adapter) {
        std::lock_guard<std::mutex> g(lock_);
        adapter_ = adapter;
        if (fired_ && adapter) adapter->inputs().push(ClientEnd{"rako was interrupted"});
    }
    void listening(Listener* listener) {
        std::lock_guard<std::mutex> g(lock_);
        listener_ = listener;
    }
    bool fired() {
        std::lock_guard<std::mutex> g(lock_);
        return fired_;
    }

  private:
    void fire() {
        std::lock_guard<std::mutex> g(lock_);
        fired_ = true;
        if (adapter_) {
            adapter_->client_gone();
            adapter_->inputs().push(ClientEnd{"rako was interrupted"});
        }
        if (listener_) listener_->close();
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
    watch.serving(&adapter);
    adapter.run();
    watch.serving(nullptr);
    if (wait_for_reader) {
        stream.close();
        reader.join();
    } else {
        // Standard input cannot be woken from a read: the process ends
        // with the session (the protocol's rule for adapters on stdio).
        reader.detach();
        std::fflush(nullptr);
        std::_Exit(watch.fired() ? 130 : 0);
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
    auto listener = Listener::open(port, error);
    if (!listener) throw std::runtime_error(error);
    std::fprintf(stderr, "rako dap: listening on 127.0.0.1:%d\n", listener->port());
    std::fflush(stderr);
    TrafficLog log(o.dap_log);
    InterruptWatch watch(o.interrupted);
    watch.listening(listener.get());
    while (!watch.fired()) {
        auto stream = listener->accept();
        if (!stream) break;
        log.write("--", "a client connected");
        run_session(*stream, o, log, watch, true);
        log.write("--", "the client's session ended");
    }
    watch.listening(nullptr);
}

}  // namespace rako::dap
