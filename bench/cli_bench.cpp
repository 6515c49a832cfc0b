// rako_cli_bench: what a rako invocation costs as a CI job runs it, against
// the simulated IDE: without an IDE, launching one for a whole debug
// command, and reaching one that debugs already (--port), where the
// debugger is kept from one invocation to the next. Prints "name: value"
// lines, each the median of its rounds in milliseconds. POSIX.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves declaring environ to the program; spawn hands it to the child, which so inherits
// this process's environment.
extern char** environ;

namespace {

// Odd, so the median is one measured sample: of 7 sorted times, index 7 / 2 = 3 is the fourth.
constexpr int kRounds = 7;

// Starts args[0], which must be a path since posix_spawn does not search PATH, and returns without
// waiting; 0 means that no child was started. args is taken by value because argv needs writable
// strings that live through the call.
pid_t spawn(std::vector<std::string> args, bool quiet) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        // Keeps the child's output out of this program's own "name: value" lines.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Milliseconds one rako invocation takes, or -1 when it fails.
double run_ms(const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = spawn(args, true);
    int status = 0;
    // Zero is tested first: waitpid(0) would wait for any child in the process group, including a
    // simulated IDE that is still running.
    if (pid == 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One failed round gives up the others and yields -1, which print turns into an error line.
double median_ms(const std::vector<std::string>& args) {
    std::vector<double> times;
    for (int i = 0; i < kRounds; ++i) {
        const double t = run_ms(args);
        if (t < 0) return -1;
        times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int free_port() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // sin_port stays 0, so bind lets the kernel pick a port and getsockname reads it back; a
    // failure returns 0.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

bool listens(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

void print(const char* name, double ms) {
    if (ms < 0)
        std::fprintf(stderr, "%s: rako failed\n", name);
    else
        std::printf("%s: %.1f\n", name, ms);
}

}  // namespace

int main() {
    const std::string rako = RAKO_CLI_PROGRAM, sim = RAKO_SIM_PROGRAM, project = RAKO_EXAMPLE_PROJECT;
    print("cli_version_ms", median_ms({rako, "version"}));
    print("cli_read_launched_ms", median_ms({rako, "--ide", sim, "read", project, "max_delay"}));

    const int port = free_port();
    pid_t ide = spawn({sim, "-j0", "-s" + std::to_string(port)}, true);
    // Polls at most 500 times, 10 ms apart, so about five seconds, then goes on either way; the
    // debug run below decides whether the IDE is usable.
    for (int i = 0; i < 500 && !listens(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string at = std::to_string(port);
    if (run_ms({rako, "--port", at, "debug", project}) < 0) {
        std::fprintf(stderr, "cannot bring the simulated IDE into its debugger\n");
        return 1;
    }
    print("cli_read_attached_ms", median_ms({rako, "--port", at, "read", "blinks"}));
    // Each round steps on from where the previous one left the debugger.
    print("cli_step_attached_ms", median_ms({rako, "--port", at, "step", "--over"}));
    ::kill(ide, SIGKILL);
    ::waitpid(ide, nullptr, 0);
    return 0;
}
