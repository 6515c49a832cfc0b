// Ending the IDE that the library launched for rako, when rako must end
// before the library can close it (a second Ctrl+C) or while the library
// still waits for it to come up.
#pragma once

namespace rako::cli {

// Kills the process groups of rako's child processes: the library starts
// the IDE as one, in a group of its own. The library reaps it as usual.
void end_launched_ide();

}  // namespace rako::cli
