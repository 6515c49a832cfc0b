// The simulated IDE: started as `"<path>" -j<mode> -s<port> [options]`, it
// serves DRWIRE on 127.0.0.1:<port>, one client stream at a time, until a
// client sends GEN_EXIT.
#include <cstdio>

#include "RAKO.h"
#include "platform/platform.h"
#include "server/parent_watch.h"
#include "server/wire_server.h"
#include "sim/ide.h"
#include "sim/log.h"
#include "sim/options.h"
#include "sim/project/dr2_parser.h"
#include "sim/session/session.h"

// Exit code 2 means a bad option, scenario or project, 1 a failure of the sockets layer or the
// listener, and 0 a help request or a normal end.
int main(int argc, char** argv) {
    using namespace rako;
    std::string error;
    auto options = sim::parse_options(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "rako-sim: %s\n%s", error.c_str(), sim::kUsage);
        return 2;
    }
    if (options->help) {
        std::printf("%s%s", sim::kUsage, sim::kHelp);
        return 0;
    }
    sim::set_log_level(options->log_level);
    server::exit_with_parent();
    if (!platform::sockets_start()) {
        std::fprintf(stderr, "rako-sim: the sockets layer did not start\n");
        return 1;
    }
    sim::Ide ide(*options);
    // A seed from the options wins; the environment is asked only when there is none.
    if (auto seed = options->chaos ? options->chaos : sim::chaos_seed_from_environment()) {
        ide.chaos = sim::Chaos(*seed);
        sim::log_line(sim::LogLevel::Info, "chaos from seed " + std::to_string(*seed));
    }
    if (!options->scenario.empty()) {
        auto scenario = sim::load_scenario(options->scenario, error);
        if (!scenario) {
            std::fprintf(stderr, "rako-sim: %s\n", error.c_str());
            return 2;
        }
        ide.scenario = std::move(*scenario);
    }
    // Without a project the simulator still starts, and commands that need one are answered with
    // DR_STATUS_NO_PROJECT.
    if (!options->project.empty()) {
        auto loaded = sim::load_dr2(options->project);
        if (!loaded.project) {
            std::fprintf(stderr, "rako-sim: %s\n", loaded.error.c_str());
            return 2;
        }
        ide.SetProject(std::move(loaded.project));
    }
    // A slow start, as the IDE's, within the time a host gives it.
    if (int ms = ide.chaos.StartupDelayMs()) platform::sleep_ms(uint32_t(ms));
    // Opened only after the scenario and project are in place and any delay has passed, so a
    // client cannot connect to a half-prepared simulator.
    server::Listener listener(options->port);
    if (!listener.Ok()) {
        std::fprintf(stderr, "rako-sim: cannot listen on 127.0.0.1:%d\n", options->port);
        return 1;
    }
    // Port 0 lets the system pick a port, so the chosen one is printed for whoever started the
    // process. The flush matters because stdout into a pipe is buffered, and the line could
    // otherwise stay there while clients are served.
    if (options->port == 0) {
        std::printf("port %d\n", listener.Port());
        std::fflush(stdout);
    }
    sim::log_line(sim::LogLevel::Info, "listening on 127.0.0.1:" + std::to_string(listener.Port()));
    sim::serve_clients(ide, listener);
    listener.Close();
    platform::sockets_stop();
    return 0;
}
