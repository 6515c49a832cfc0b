// A command reads its own response. Handing each response over from the
// worker costs a wake-up of another thread per command; instead, the
// command takes the read token and keeps the worker's wait off the socket
// before it sends (so that the worker, woken by the answer, cannot come
// first), and then reads until the first whole message. When that is its
// response, it is taken at once. Anything else (a notification first, the
// worker busy reading, the end of the stream, the deadline) goes back to
// the worker, which routes everything in wire order as it always does.
#include "client/client.h"
#include "client/socket_sources.h"

namespace rako {

namespace {
// How often a command reading its own answer looks whether a close began.
constexpr int32_t kOwnReadSliceMs = 50;
}  // namespace

bool CDr3Client::ClaimOwnRead(platform::Socket s) {
    if (platform::SocketWatch::kOthersMayRead && reader_.Token().ClaimForCommand()) {
        // The worker may not have taken up a new stream yet, or a command
        // before found this one ended: then the worker reads.
        if (reader_.GetStream().socket == s && !reader_.Ended()) {
            watch_.Mute();
            return true;
        }
        if (reader_.Token().ReleaseByCommand()) watch_.Wake();
    }
    own_handed_back_.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void CDr3Client::ReleaseOwnRead() {
    watch_.Unmute();
    // The worker is woken for what it must handle now.
    const bool worker_due = reader_.WorkerDue();
    if (reader_.Token().ReleaseByCommand() || worker_due) watch_.Wake();
}

StreamReader::Own CDr3Client::ReadOwnResponse(platform::Socket s, const DRWIRE_MSG* msg,
                                              platform::SteadyClock::time_point deadline) {
    SocketSource source(s, unproven_restart_);
    // A close that begins meanwhile ends the wait, unless this is the
    // disconnect's own exchange.
    const std::atomic<bool>* cancel = disconnecting_ ? nullptr : &ending_;
    const StreamReader::Own own = reader_.ReadOwn(source, router_, deadline, kOwnReadSliceMs, cancel);
    const bool taken = own == StreamReader::Own::Response;
    // Logged while the token is held: before anything behind it.
    if (taken) LogMessage(LogDirection::Response, *msg);
    (taken ? own_taken_ : own_handed_back_).fetch_add(1, std::memory_order_relaxed);
    return own;
}

}  // namespace rako
