// The test IDE as a program, for launch tests: started as
// `"<path>" -j<mode> -s<port>`, it serves the port until GEN_EXIT. When
// RAKO_TEST_IDE_RECORD names a file, it appends its arguments, its process
// id, each client it accepts and each command code it receives there, one
// line each. Faults, for the program that is the first to write the record
// and for those started after it:
//   RAKO_TEST_IDE_ACCEPTS=<first>[,<later>]  stops listening after that many
//                                            clients (a later connect is
//                                            refused); none: no limit
//   RAKO_TEST_IDE_LATER_START_MS=<ms>        a later one waits this long
//                                            before it listens
//   RAKO_TEST_IDE_STAYS=1                    answers GEN_EXIT but stays
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "process_tools.h"
#include "server/parent_watch.h"
#include "test_ide.h"

namespace {

const char* record_path() {
    const char* path = std::getenv("RAKO_TEST_IDE_RECORD");
    return path && *path ? path : nullptr;
}

void record(const std::string& line) {
    if (!record_path()) return;
    if (std::FILE* f = std::fopen(record_path(), "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// No program has recorded its process id yet.
bool first_program() {
    std::FILE* f = record_path() ? std::fopen(record_path(), "r") : nullptr;
    if (!f) return true;
    char line[256];
    bool seen = false;
    while (!seen && std::fgets(line, sizeof line, f)) seen = std::strncmp(line, "pid ", 4) == 0;
    std::fclose(f);
    return !seen;
}

int number(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// The client limit for this program: <first>[,<later>], -1 for none.
int accept_limit(bool first) {
    const char* v = std::getenv("RAKO_TEST_IDE_ACCEPTS");
    if (!v || !*v) return -1;
    if (first) return std::atoi(v);
    const char* later = std::strchr(v, ',');
    return later ? std::atoi(later + 1) : -1;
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
    if (!rako::platform::sockets_start()) return 1;
    const bool first = first_program();
    const bool stays = number("RAKO_TEST_IDE_STAYS", 0) != 0;
    record(args);
    record("pid " + std::to_string(rako::test::own_process_id()));
    if (!first) rako::platform::sleep_ms(uint32_t(number("RAKO_TEST_IDE_LATER_START_MS", 0)));
    rako::test::TestIde ide(port, accept_limit(first));
    if (ide.Port() != port) return 3;
    size_t seen = 0;
    int clients = 0;
    for (;;) {
        int now = ide.ClientsAccepted();
        for (; clients < now; ++clients) record("client");
        auto codes = ide.ReceivedCodes();
        for (; seen < codes.size(); ++seen) {
            char line[32];
            std::snprintf(line, sizeof line, "code 0x%04X", codes[seen]);
            record(line);
            if (codes[seen] == GEN_EXIT && !stays) {
                rako::platform::sleep_ms(100);  // lets the answer leave
                ide.Stop();
                return 0;
            }
        }
        rako::platform::sleep_ms(5);
    }
}
