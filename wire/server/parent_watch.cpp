#include "server/parent_watch.h"

#include <thread>

#ifdef _WIN32
namespace rako::server {
// The library ends the IDE it started when it closes; a host that dies on
// Windows leaves it running, as it would the real IDE.
void exit_with_parent() {}
}  // namespace rako::server
#else
#  include <unistd.h>

#  include <chrono>

namespace rako::server {

void exit_with_parent() {
    const pid_t parent = ::getppid();
    std::thread([parent] {
        // An orphan is adopted by another process: its parent id changes.
        while (::getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::_exit(0);
    }).detach();
}

}  // namespace rako::server
#endif
