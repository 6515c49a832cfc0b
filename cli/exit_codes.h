// The exit codes of rako, one per kind of outcome, so that a script can
// tell a failed build from an IDE that never came up.
#pragma once

namespace rako::cli {

enum class Exit : int {
    Ok = 0,
    Failed = 1,         // the IDE reported a failure, or a step did not reach its goal
    Usage = 2,          // bad command line or script
    NoIde = 3,          // the IDE could not be launched or reached
    Lost = 4,           // the connection to the IDE was lost
    Interrupted = 130,  // Ctrl+C (128 + SIGINT, as shells report it)
    BrokenPipe = 141,   // standard output closed by its reader, as by `| head` (128 + SIGPIPE)
    Terminated = 143    // SIGTERM, as CI runners send to cancel a job (128 + SIGTERM)
};

// The ends that come from outside: each ends the session cleanly.
inline bool is_interruption(Exit e) { return e == Exit::Interrupted || e == Exit::BrokenPipe || e == Exit::Terminated; }

// For messages: "Ctrl+C", "SIGTERM", "the closed standard output".
inline const char* interruption_cause(Exit e) {
    return e == Exit::Terminated ? "SIGTERM" : e == Exit::BrokenPipe ? "the closed standard output" : "Ctrl+C";
}

}  // namespace rako::cli
