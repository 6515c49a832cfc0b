// The exit codes of rako, one per kind of outcome, so that a script can
// tell a failed build from an IDE that never came up.
#pragma once

namespace rako::cli {

enum class Exit : int {
    Ok = 0,
    Failed = 1,       // the IDE reported a failure, or a step did not reach its goal
    Usage = 2,        // bad command line or script
    NoIde = 3,        // the IDE could not be launched or reached
    Lost = 4,         // the connection to the IDE was lost
    Interrupted = 130 // Ctrl+C (128 + SIGINT, as shells report it)
};

}  // namespace rako::cli
