#include "launched_ide.h"

#ifndef _WIN32
#  include <signal.h>
#  include <unistd.h>

#  include <filesystem>
#  include <fstream>
#  include <sstream>
#  include <string>
#  include <system_error>
#endif

namespace rako::cli {

#ifdef _WIN32

// The library ends the IDE it launched when rako closes the connection;
// Windows gives a console program no way to end it sooner that it could
// not also do wrong.
void end_launched_ide() {}

#else

void end_launched_ide() {
    namespace fs = std::filesystem;
    const pid_t self = ::getpid();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
        // After the command name in parentheses: state, parent, group.
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        char state = 0;
        long parent = 0, group = 0;
        if (!(fields >> state >> parent >> group) || parent != self) continue;
        // An unreaped child keeps its id (and its group's) ours to signal.
        const pid_t pid = pid_t(std::stol(name));
        if (group == pid) ::kill(-pid, SIGKILL);
    }
}

#endif

}  // namespace rako::cli
