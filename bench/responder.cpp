/*
 * Plays the IDE's side of the protocol with canned answers. The constructor encodes them and then
 * starts an accepting thread, which gives each connection a buffer and a serving thread of its
 * own. That thread cuts the received bytes into whole messages, looks up each code in answers_ and
 * sends the stored bytes; a build request is followed by its output lines and a completion. The
 * answers are not changed once the threads run, so they are read without a lock, while
 * streams_lock_ guards the list of sockets.
 */
#include "responder.h"

#include <cstring>

#include "protocol/wire.h"
#include "server/wire_server.h"
#include "whole_messages.h"

namespace rako::bench {

namespace {

// Lines per send while streaming a build: large writes, as an IDE that
// produces output faster than it is read ends up making.
constexpr uint32_t kLinesPerBlock = 100;

// Copies only the message's own total size, not the whole DRWIRE_MSG, which has room for the
// largest one.
std::vector<unsigned char> bytes_of(const DRWIRE_MSG& m) {
    const auto* p = reinterpret_cast<const unsigned char*>(&m);
    return {p, p + wire::total_size(m)};
}

std::vector<unsigned char> response(uint32_t command, uint32_t status, const void* payload = nullptr,
                                    uint32_t len = 0) {
    auto m = std::make_unique<DRWIRE_MSG>();
    server::make_response(*m, command, status, payload, len);
    return bytes_of(*m);
}

// The data is the text length at offset 0, the completion code at 4 and the text from 8 on,
// without a terminator. len must not exceed kBuildLineText, the room in the local array. A line of
// 60 characters makes 68 bytes of data, a completion with empty text 8.
std::vector<unsigned char> prjdata_notification(uint32_t code, uint32_t completion, const char* text, uint32_t len) {
    unsigned char data[8 + kBuildLineText] = {};
    wire::store_u32(data, len);
    wire::store_u32(data + 4, completion);
    std::memcpy(data + 8, text, len);
    auto m = std::make_unique<DRWIRE_MSG>();
    server::make_notification(*m, code, data, 8 + len);
    return bytes_of(*m);
}

// An AMEM that answers a read of the whole record.
std::vector<unsigned char> memory_answer() {
    std::vector<unsigned char> record(kMemReadRecord, 0x5A);
    constexpr uint32_t kAmemHeader = 24;
    std::memset(record.data(), 0, kAmemHeader);
    wire::store_u32(record.data() + 8, kMemReadRecord - kAmemHeader);  // nBytes
    return response(DBG_MEM_READ, DR_STATUS_SUCCESS, record.data(), kMemReadRecord);
}

}  // namespace

Responder::Responder() : listener_(platform::listen_loopback(0)) {
    if (!Ok()) return;
    port_ = platform::local_port(listener_);
    const char text[kBuildLineText + 1] = "compiling src/drivers/module_0042.c (optimised, debug info)";
    static_assert(sizeof text - 1 == kBuildLineText);
    std::vector<unsigned char> line = prjdata_notification(PRJ_BUILD_OUTPUT, 0, text, kBuildLineText);
    // Every line has the same size, so any first n * kBuildLineMessage bytes of the block are n
    // whole messages; StreamBuild() relies on this for a short last block.
    for (uint32_t i = 0; i < kLinesPerBlock; ++i) line_block_.insert(line_block_.end(), line.begin(), line.end());
    build_complete_ = prjdata_notification(PRJ_BUILD_COMPLETE, BUILD_COMPLETE_OK, "", 0);
    // A cancel ends the build at once, as the IDE does.
    std::vector<unsigned char> cancelled = response(PRJ_BUILD_CANCEL, DR_STATUS_SUCCESS);
    std::vector<unsigned char> cancel_complete =
        prjdata_notification(PRJ_BUILD_COMPLETE, BUILD_COMPLETE_CANCELLED, "", 0);
    // One answer holds both messages, so the response and the completion leave in a single send,
    // in this order.
    cancelled.insert(cancelled.end(), cancel_complete.begin(), cancel_complete.end());
    answers_ = {
        {GEN_UI_LOCK, response(GEN_UI_LOCK, DR_STATUS_SUCCESS)},
        {DBG_MEM_READ, memory_answer()},
        // Not in debug mode: leaving it is refused at once.
        {DBG_STOP_EXECUTION, response(DBG_STOP_EXECUTION, DR_STATUS_NOT_DEBUGGING)},
        {DBG_EXIT, response(DBG_EXIT, DR_STATUS_NOT_DEBUGGING)},
        {PRJ_BUILD, response(PRJ_BUILD, DR_STATUS_SUCCESS), true},
        {PRJ_BUILD_CANCEL, cancelled},
        {GEN_CPLX_COMPLETE, response(GEN_CPLX_COMPLETE, DR_STATUS_SUCCESS)},
        {GEN_EXIT, response(GEN_EXIT, DR_STATUS_SUCCESS)},
    };
    // Started last: a client may be served at once, and its thread reads the answers built above.
    acceptor_ = std::thread(&Responder::AcceptLoop, this);
}

// The order matters. Once the acceptor is joined, no stream or thread can be added, so servers_
// can be walked without the lock. Shutting the streams down then ends blocked receives, and the
// sockets are closed only after the joins, so no thread is left using a descriptor that the system
// may have given out again.
Responder::~Responder() {
    stopping_ = true;
    if (Ok()) platform::shutdown_socket(listener_);
    if (acceptor_.joinable()) acceptor_.join();
    {
        std::lock_guard<std::mutex> g(streams_lock_);
        for (platform::Socket s : streams_) platform::shutdown_socket(s);
    }
    for (std::thread& t : servers_) t.join();
    for (platform::Socket s : streams_) platform::close_socket(s);
    platform::close_socket(listener_);
}

// Must match what GetAnswer() and StreamBuild() send, byte for byte, as a client may read exactly
// this many. It holds for a build only if the line count is not changed between this call and the
// build's start.
size_t Responder::BuildStreamBytes() const {
    constexpr size_t kResponse = DRWIRE_HEADER_SIZE + DRWIRE_PREFIX_SIZE;
    return kResponse + size_t(build_lines_.load()) * kBuildLineMessage + build_complete_.size();
}

void Responder::AcceptLoop() {
    while (!stopping_) {
        platform::Socket s = platform::accept_client(listener_, -1);
        if (s == platform::kNoSocket) return;  // shut down, or out of descriptors
        std::lock_guard<std::mutex> g(streams_lock_);
        // A stream accepted while the destructor is already stopping gets no thread.
        if (stopping_) {
            platform::close_socket(s);
            return;
        }
        // Allocated here, not on the serving thread, so that no stream
        // brings a malloc arena of its own into the memory figures.
        buffers_.push_back(std::make_unique_for_overwrite<unsigned char[]>(DRWIRE_MAX_MSG));
        streams_.push_back(s);
        // The thread keeps a plain pointer to its buffer. Growth of buffers_ moves only the owning
        // pointers, not the memory they point to, so it stays valid.
        servers_.emplace_back(&Responder::Serve, this, s, buffers_.back().get());
    }
}

void Responder::Serve(platform::Socket s, unsigned char* buffer) {
    size_t have = 0;
    for (;;) {
        // What is kept is less than one message, so the rest of it fits.
        long n = platform::receive_some(s, buffer + have, DRWIRE_MAX_MSG - have);
        // The socket is left open here; the destructor closes it after joining this thread.
        if (n <= 0) return;
        auto answer_it = [&](const unsigned char* m, uint32_t) { return GetAnswer(s, wire::load_u32(m + 4)); };
        long kept = take_whole_messages(buffer, have + size_t(n), DRWIRE_MAX_MSG, answer_it);
        if (kept < 0) return;
        have = size_t(kept);
    }
}

bool Responder::GetAnswer(platform::Socket s, uint32_t code) {
    for (const Answer& a : answers_) {
        if (a.code != code) continue;
        if (!platform::send_all(s, a.bytes.data(), a.bytes.size())) return false;
        return !a.streams_build || StreamBuild(s);
    }
    // Rare: built on the spot.
    std::vector<unsigned char> refusal = response(code, DR_STATUS_NOT_SUPPORTED);
    return platform::send_all(s, refusal.data(), refusal.size());
}

// Reads the line count once, so a later SetBuildLines() does not affect a build under way. 250
// lines go out as blocks of 100, 100 and 50.
bool Responder::StreamBuild(platform::Socket s) {
    uint32_t left = build_lines_.load();
    while (left > 0) {
        uint32_t lines = left < kLinesPerBlock ? left : kLinesPerBlock;
        if (!platform::send_all(s, line_block_.data(), size_t(lines) * kBuildLineMessage)) return false;
        left -= lines;
    }
    return platform::send_all(s, build_complete_.data(), build_complete_.size());
}

}  // namespace rako::bench
