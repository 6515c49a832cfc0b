// The tests' and fuzz drivers' way into a connection's parts, which its
// public section leaves out. The library itself never uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "client/client.h"

namespace rako {

struct ClientTestAccess {
    // Frames bytes as if the worker had read them from the socket and
    // routes every whole message; false on a framing error, after which
    // nothing more is framed.
    [[nodiscard]] static bool Receive(CDr3Client& c, const unsigned char* data, size_t len) {
        return c.reader_.Receive(data, len, c.router_);
    }
    // True while part of a message has been received.
    static bool MidMessage(const CDr3Client& c) { return c.reader_.MidMessage(); }
    // Routes one framed message as the worker does, and wakes its readers.
    static void Dispatch(CDr3Client& c, const DRWIRE_MSG& msg) {
        c.router_.Route(msg, nullptr);
        c.router_.Publish();
    }
    // The next awaited message, as the running command takes it (the
    // completion queue also holds the router's own marks and spans);
    // RAKO_STATUS_TIMEOUT when none is there.
    [[nodiscard]] static int32_t TakeCompletion(CDr3Client& c, DRWIRE_MSG& msg) {
        return c.router_.WaitCompletion(0, msg);
    }
    // As when the running command's response has been routed: awaited
    // messages are taken from now on (for drivers that route without a
    // command exchange).
    static void OpenCompletions(CDr3Client& c) { c.router_.CompletionsOpen().store(true, std::memory_order_release); }
    // Wakes the worker's wait as a signal does (for drivers that watch how
    // it waits while a command reads).
    static void WakeWorker(CDr3Client& c) { c.watch_.Wake(); }
    // How many waiting commands took their response from their own read,
    // and how many handed the read back to the worker.
    struct OwnReadCounts {
        uint64_t taken = 0;
        uint64_t handed_back = 0;
    };
    static OwnReadCounts GetOwnReadCounts(const CDr3Client& c) {
        return {c.own_taken_.load(std::memory_order_relaxed), c.own_handed_back_.load(std::memory_order_relaxed)};
    }
    // The build output as stored; its writers hold the connection lock too.
    static std::string_view BuildOutput(CDr3Client& c) REQUIRES(c.lock_) { return c.build_output_.Text(); }
};

}  // namespace rako
