// A console program for the launch tests, started as
// "<path>" -j<behaviour> -s<port>. It first writes its command line, exactly
// as Windows handed it over, to the file named by RAKO_CHILD_RECORD.
// Behaviour 0: listens on the port after 200 ms and accepts clients until it
// is ended; 1: exits at once with code 7; 2: waits without listening until it
// is ended.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace pf = rako::platform;

namespace {

int option(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, 2) == 0) return std::atoi(argv[i] + 2);
    }
    return -1;
}

void record_command_line() {
    char path[MAX_PATH];
    DWORD n = ::GetEnvironmentVariableA("RAKO_CHILD_RECORD", path, sizeof path);
    if (n == 0 || n >= sizeof path) return;
    if (std::FILE* f = std::fopen(path, "wb")) {
        std::fputs(::GetCommandLineA(), f);
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    record_command_line();
    const int behaviour = option(argc, argv, "-j");
    const int port = option(argc, argv, "-s");
    if (behaviour == 1) return 7;
    if (behaviour == 2) {
        ::Sleep(INFINITE);
        return 0;
    }
    if (behaviour != 0 || port <= 0 || !pf::sockets_start()) return 2;
    ::Sleep(200);
    pf::Socket listener = pf::listen_loopback(port);
    if (listener == pf::kNoSocket) return 3;
    for (;;) pf::close_socket(pf::accept_client(listener, -1));
}
