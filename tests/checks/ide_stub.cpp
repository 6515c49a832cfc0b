// Stands in for the IDE in launch tests. Started as `<path> -j<mode> -s<port>`
// it writes what it received - each argument and each open descriptor - to
// the file named by RAKO_IDE_STUB_REPORT, then serves the port until it is
// killed. RAKO_IDE_STUB_EXIT=<code> makes it exit at once instead, and
// RAKO_IDE_STUB_SILENT=1 makes it stay without ever listening.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace {

std::string open_descriptors() {
    std::string lines;
    DIR* d = ::opendir("/proc/self/fd");
    if (!d) return "fd ?\n";
    while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.' || std::atoi(e->d_name) == ::dirfd(d)) continue;
        lines += "fd " + std::string(e->d_name) + "\n";
    }
    ::closedir(d);
    return lines;
}

void report(int argc, char** argv) {
    const char* path = std::getenv("RAKO_IDE_STUB_REPORT");
    if (!path) return;
    std::string text = open_descriptors();  // first, before this program opens anything
    for (int i = 0; i < argc; ++i) text += "arg " + std::string(argv[i]) + "\n";
    // Written aside and renamed, so a reader never sees half a report.
    const std::string partial = std::string(path) + ".partial";
    if (std::FILE* f = std::fopen(partial.c_str(), "w")) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
        std::rename(partial.c_str(), path);
    }
}

int port_argument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "-s", 2) == 0) return std::atoi(argv[i] + 2);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    report(argc, argv);
    if (const char* code = std::getenv("RAKO_IDE_STUB_EXIT")) return std::atoi(code);
    if (std::getenv("RAKO_IDE_STUB_SILENT")) {
        for (;;) ::pause();
    }
    namespace pf = rako::platform;
    pf::Socket listener = pf::listen_loopback(port_argument(argc, argv));
    if (listener == pf::kNoSocket) return 2;
    for (;;) pf::close_socket(pf::accept_client(listener, -1));
}
