// rako dap: the Debug Adapter Protocol server, as a subcommand.
#include <cstdlib>

#include "../command_table.h"
#include "../failure.h"
#include "../session.h"
#include "server.h"

namespace rako::cli {

namespace {

// The option must be present, since its value is dereferenced unchecked. The whole text must be a
// number: "80x" leaves end at 'x' and is refused. A number too large for long comes back as the
// largest long and fails the range test.
int listen_port(const Invocation& inv) {
    const std::string p = *inv.Text("--listen");
    char* end = nullptr;
    const long port = std::strtol(p.c_str(), &end, 10);
    if (p.empty() || *end != 0 || port < 0 || port > 65535)
        throw UsageError("dap: --listen takes a TCP port from 0 (one the system picks) to 65535, not '" + p + "'");
    return int(port);
}

void check_dap(const Invocation& inv) {
    // Called only for the UsageError it may throw; run_dap parses the port again.
    if (inv.Text("--listen")) listen_port(inv);
}

void run_dap(Session& session, const Invocation& inv) {
    dap::ServeOptions o;
    // The callback refers to the session, which must outlive the serving.
    o.interrupted = [&session] { return session.Interrupted(); };
    if (auto log = inv.Text("--log")) {
        o.dap_log = *log;
        // With --log a.txt the library's log goes to a.txt.drwire.
        o.traffic_log = *log + ".drwire";
    }
    if (!inv.Text("--listen")) return dap::serve_standard_streams(o);
    try {
        dap::serve_loopback(listen_port(inv), o);
    } catch (const std::runtime_error& e) {
        // Gives a runtime error from serving the command's own exit code and prefix.
        throw Failure(Exit::Failed, std::string("dap: ") + e.what());
    }
}

}  // namespace

const std::vector<CommandDef>& dap_commands() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<CommandDef> kTable = {
        {"dap",
         "",
         "serve the Debug Adapter Protocol on standard input and output (or on 127.0.0.1:PORT) for editors",
         ProjectOperand::None,
         0,
         0,
         {{"--listen", OptionKind::Text, "PORT", "wait for clients on 127.0.0.1:PORT (0: one the system picks)"},
          {"--log", OptionKind::Text, "FILE",
           "write the DAP traffic to FILE and the library's traffic log to FILE.drwire"}},
         false,
         check_dap,
         run_dap},
    };
    return kTable;
}

}  // namespace rako::cli
