#include "server.h"

#include <cstdio>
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
            channel.send(event("output", {{"category", "important"},
                                          {"output", "rako dap: " + end + "; the session ends.\n"}}));
            channel.send(event("terminated"));
            break;
        }
    }
    adapter.client_gone();
    adapter.inputs().push(ClientEnd{end});
}

void run_session(Stream& stream, const ServeOptions& o, TrafficLog& log, bool wait_for_reader) {
    Channel channel(stream, log);
    Adapter adapter(channel, o.traffic_log);
    std::thread reader([&] { read_client(stream, channel, adapter); });
    adapter.run();
    if (wait_for_reader) {
        stream.close();
        reader.join();
    } else {
        // Standard input cannot be woken from a read: the process ends
        // with the session (the protocol's rule for adapters on stdio).
        reader.detach();
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

}  // namespace

void serve_standard_streams(const ServeOptions& o) {
    TrafficLog log(o.dap_log);
    auto stream = standard_streams();
    run_session(*stream, o, log, false);
}

void serve_loopback(int port, const ServeOptions& o) {
    std::string error;
    auto listener = Listener::open(port, error);
    if (!listener) throw std::runtime_error(error);
    std::fprintf(stderr, "rako dap: listening on 127.0.0.1:%d\n", listener->port());
    std::fflush(stderr);
    TrafficLog log(o.dap_log);
    while (auto stream = listener->accept()) {
        log.write("--", "a client connected");
        run_session(*stream, o, log, true);
        log.write("--", "the client's session ended");
    }
}

}  // namespace rako::dap
