// The test IDE as a program, for launch tests: started as
// `"<path>" -j<mode> -s<port>`, it serves the port until GEN_EXIT. When
// RAKO_TEST_IDE_RECORD names a file, it appends its arguments, its process
// id, each client it accepts and each command code it receives there, one
// line each.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "process_tools.h"
#include "server/parent_watch.h"
#include "test_ide.h"

namespace {

void record(const std::string& line) {
    const char* path = std::getenv("RAKO_TEST_IDE_RECORD");
    if (!path || !*path) return;
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0;
    std::string args = "args";
    for (int i = 0; i < argc; ++i) {
        args += " [";
        args += argv[i];
        args += "]";
        if (std::strncmp(argv[i], "-s", 2) == 0) port = std::atoi(argv[i] + 2);
    }
    if (port <= 0) return 2;
    rako::server::exit_with_parent();
    rako::platform::sockets_start();
    rako::test::TestIde ide(port);
    if (ide.port() != port) return 3;
    record(args);
    record("pid " + std::to_string(rako::test::own_process_id()));
    size_t seen = 0;
    int clients = 0;
    for (;;) {
        int now = ide.clients_accepted();
        for (; clients < now; ++clients) record("client");
        auto codes = ide.received_codes();
        for (; seen < codes.size(); ++seen) {
            char line[32];
            std::snprintf(line, sizeof line, "code 0x%04X", codes[seen]);
            record(line);
            if (codes[seen] == GEN_EXIT) {
                rako::platform::sleep_ms(100);  // lets the answer leave
                ide.stop();
                return 0;
            }
        }
        rako::platform::sleep_ms(5);
    }
}
