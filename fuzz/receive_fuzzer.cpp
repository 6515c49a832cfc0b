// The receive path of one connection: an arbitrary byte stream, cut into
// pieces as the first input byte chooses, framed and routed as the worker
// does, with awaited codes set and every awaited message handled as a
// command's wait handles it (enumeration storage, build output, records).
//
// Input: cut, routing, extra awaited codes (u16 each), split point (u16),
// enumeration capacity (signed byte), record buffer length (u16), stream.
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "client/client.h"
#include "client_test_access.h"
#include "command_fixture.h"
#include "commands/awaited_codes.h"
#include "commands/gen_exit.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "message_guard.h"
#include "protocol/frame_reader.h"
#include "protocol/wire.h"
#include "stream_pieces.h"

namespace {

using rako::CDr3Client;
using rako::wire::FrameReader;

constexpr uint32_t kUserValue = 0x5EED;

bool same_message(const DRWIRE_MSG& a, const DRWIRE_MSG& b) {
    return a.nTotalLen == b.nTotalLen && std::memcmp(&a, &b, rako::wire::total_size(a)) == 0;
}

// What the callbacks compare against: the message being routed.
const DRWIRE_MSG* g_routed = nullptr;
int g_async_calls = 0;

void RAKO_CALL on_notify(uint32_t user, int32_t type, void* data) {
    RAKO_FUZZ_CHECK(user == kUserValue);
    const auto& m = *static_cast<const DRWIRE_MSG*>(data);
    if (type == RAKO_CB_ASYNC_MSG) {
        RAKO_FUZZ_CHECK(g_routed && same_message(m, *g_routed));
        ++g_async_calls;
    } else if (type == RAKO_CB_BUILD_OUTPUT || type == RAKO_CB_PBAR) {
        RAKO_FUZZ_CHECK(m.nTotalLen >= DRWIRE_HEADER_SIZE && m.nTotalLen <= DRWIRE_MAX_MSG);
    }
}

void RAKO_CALL on_log(const char* text, int32_t length) {
    // An entry is whole text: no terminator inside, one right after it.
    RAKO_FUZZ_CHECK(length > 0 && text[length] == '\0' && std::memchr(text, 0, size_t(length)) == nullptr);
}

// A connection without a callback or log, and one with both, connected to
// a peer that never writes, so that its worker stays quiet. Both live
// for the whole process.
struct Connections {
    CDr3Client plain{nullptr, 0, nullptr, false, nullptr, rako::commands::gen_exit};
    CDr3Client notified{nullptr, 1, nullptr, false, on_log, rako::commands::gen_exit};

    Connections() {
        RAKO_FUZZ_CHECK(plain.Created() && notified.Created());
        RAKO_FUZZ_CHECK(rako::platform::sockets_start());
        rako::platform::Socket listener = rako::platform::listen_loopback(0);
        RAKO_FUZZ_CHECK(listener != rako::platform::kNoSocket);
        RAKO_FUZZ_CHECK(notified.Open(0, rako::platform::local_port(listener), nullptr, on_notify, kUserValue) ==
                        RAKO_STATUS_SUCCESS);
        RAKO_FUZZ_CHECK(rako::platform::accept_client(listener, 5000) != rako::platform::kNoSocket);
    }
};

// The framing of the stream, worked out independently of the reader.
struct ExpectedFrames {
    std::vector<size_t> starts;  // offset of each whole message
    bool error = false;          // a total length outside the limits ends it
    bool partial = false;        // the stream stops inside a message
};

ExpectedFrames expected_frames(std::span<const uint8_t> s) {
    ExpectedFrames e;
    size_t at = 0;
    while (at < s.size()) {
        if (s.size() - at < 4) {
            e.partial = true;
            break;
        }
        uint32_t total = rako::wire::load_u32(s.data() + at);
        if (total < DRWIRE_HEADER_SIZE || total > DRWIRE_MAX_MSG) {
            e.error = true;
            break;
        }
        if (s.size() - at < total) {
            e.partial = true;
            break;
        }
        e.starts.push_back(at);
        at += total;
    }
    return e;
}

class Router {
  public:
    Router(CDr3Client& client, bool notified, rako::fuzz::HostRun& run)
        : client_(client), notified_(notified), run_(run) {}

    void Route(const DRWIRE_MSG& framed) {
        std::memcpy(routed_.get(), &framed, rako::wire::total_size(framed));
        const DRWIRE_MSG& m = *routed_;
        g_routed = &m;
        g_async_calls = 0;
        {
            rako::fuzz::MessageTailGuard guard(m);
            rako::ClientTestAccess::Dispatch(client_, m);
        }
        g_routed = nullptr;

        int counts[3] = {};
        for (int q = 0; q < 3; ++q) counts[q] = Drain(client_.AsyncQueue(q), m);
        if (notified_) {
            RAKO_FUZZ_CHECK(counts[0] == 0 && counts[1] == 0 && counts[2] == 0);
        } else {
            RAKO_FUZZ_CHECK(g_async_calls == 0);
            RAKO_FUZZ_CHECK(counts[1] <= 1 && counts[2] == counts[1] && counts[0] <= counts[1]);
        }
        bool notification = g_async_calls + counts[1] > 0;

        int awaited = 0;
        while (client_.WaitCompletion(0) == RAKO_STATUS_SUCCESS) {
            RAKO_FUZZ_CHECK(same_message(client_.Transaction(), m));
            ++awaited;
            run_.React();
            // What the reaction gathered for the host, handed over as the
            // command does before it sleeps.
            client_.PublishHostQueues();
            Drain(client_.BuildQueue(), m);
            Drain(client_.ProgressQueue(), m);
        }
        // Only a notification can be awaited, and it is copied once.
        RAKO_FUZZ_CHECK(awaited <= 1 && (awaited == 0 || notification));
    }

  private:
    // Every queued copy is the routed message itself.
    int Drain(rako::CDr3MsgQueue& q, const DRWIRE_MSG& m) {
        int n = 0;
        while (q.Get(0, *scratch_) == RAKO_STATUS_SUCCESS) {
            RAKO_FUZZ_CHECK(same_message(*scratch_, m));
            ++n;
        }
        return n;
    }

    CDr3Client& client_;
    bool notified_;
    rako::fuzz::HostRun& run_;
    std::unique_ptr<DRWIRE_MSG> routed_ = std::make_unique<DRWIRE_MSG>();
    std::unique_ptr<DRWIRE_MSG> scratch_ = std::make_unique<DRWIRE_MSG>();
};

// Frames the pieces of a stream: each whole message must be the next one
// the stream holds, and is routed. It drives the framer itself rather than
// CDr3Client::Receive, which routes a whole piece at once: the checks here
// need each message as it is framed, and the framer is what is under test.
// Routing stays the connection's own (Dispatch).
class Receiver {
  public:
    Receiver(std::span<const uint8_t> stream, Router& router)
        : stream_(stream), expected_(expected_frames(stream)), router_(router) {}

    void Feed(std::span<const uint8_t> piece) {
        while (!piece.empty() && reader_.GetState() != FrameReader::State::Error) {
            // Responses lying whole in the piece are taken in place, as
            // the worker takes them.
            const DRWIRE_MSG* whole = reader_.WholeAt(piece.data(), piece.size());
            if (whole && whole->nCode == CMD_RESPONSE) {
                RAKO_FUZZ_CHECK(whole->nTotalLen <= piece.size());
                Framed(*whole);
                piece = piece.subspan(whole->nTotalLen);
                continue;
            }
            size_t used = reader_.Feed(piece.data(), piece.size());
            RAKO_FUZZ_CHECK(used > 0 || reader_.GetState() != FrameReader::State::Partial);
            piece = piece.subspan(used);
            if (reader_.GetState() != FrameReader::State::Complete) continue;
            Framed(reader_.Message());
            reader_.Next();
        }
    }

    // Each whole message must be the next one the stream holds.
    void Framed(const DRWIRE_MSG& m) {
        RAKO_FUZZ_CHECK(framed_ < expected_.starts.size());
        const uint8_t* start = stream_.data() + expected_.starts[framed_];
        RAKO_FUZZ_CHECK(m.nTotalLen == rako::wire::load_u32(start) && std::memcmp(&m, start, m.nTotalLen) == 0);
        ++framed_;
        router_.Route(m);
    }

    void CheckEnd() const {
        RAKO_FUZZ_CHECK(framed_ == expected_.starts.size());
        RAKO_FUZZ_CHECK((reader_.GetState() == FrameReader::State::Error) == expected_.error);
        RAKO_FUZZ_CHECK(reader_.MidMessage() == expected_.partial);
    }

  private:
    std::span<const uint8_t> stream_;
    ExpectedFrames expected_;
    Router& router_;
    FrameReader reader_;
    size_t framed_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto* connections = new Connections;  // never destroyed: the process ends with it
    rako::fuzz::FuzzInput in(data, size);
    uint8_t cut = in.U8();
    uint8_t routing = in.U8();
    bool notified = routing & 1;
    CDr3Client& client = notified ? connections->notified : connections->plain;
    auto rows = rako::fuzz::command_rows();
    const rako::commands::CommandRow& row = *rows[(routing >> 2 & 7) % rows.size()];

    rako::LockGuard lock(client.lock());
    client.BeginCommand();
    client.ClearBuildOutput();
    if (notified) client.Log().Control(routing & 2, true);
    rako::commands::AwaitedCodes awaited(client, row.watches);
    for (int extra = routing >> 5; extra > 0; --extra) client.AwaitCode(in.U16());
    rako::ClientTestAccess::OpenCompletions(client);  // the stream is what follows the command's response
    size_t point = in.U16();
    int32_t capacity = int8_t(in.U8());
    uint32_t answer_capacity = in.U16();
    std::span<const uint8_t> stream = in.Rest();

    rako::fuzz::HostRun run(client, row, capacity, answer_capacity);
    Router router(client, notified, run);
    Receiver receiver(stream, router);
    rako::fuzz::for_each_piece(stream, rako::fuzz::Cut(cut & 3), size_t(cut >> 2) + 1, point,
                               [&](std::span<const uint8_t> piece) { receiver.Feed(piece); });
    receiver.CheckEnd();
    return 0;
}
