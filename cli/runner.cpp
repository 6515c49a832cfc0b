#include "runner.h"

#include <cmath>
#include <cstdlib>

#include "ide_location.h"
#include "session.h"
#include "signals.h"

namespace rako::cli {

namespace {

ConnectOptions connect_options(const GlobalOptions& g) {
    ConnectOptions o;
    o.port = g.port.value_or(0);
    o.mode = g.mode;
    o.log_file = g.log_file;
    o.trace = g.trace;
    o.raw = g.raw;
    if (g.launch_timeout) o.launch_timeout_ms = int(std::lround(*g.launch_timeout * 1000));
    if (g.ide) {
        o.ide = *g.ide;
    } else if (!g.port) {
        o.ide = default_ide_program();
        if (o.ide.empty())
            throw Failure(Exit::NoIde,
                          "no IDE to launch: give --ide PATH or set RAKO_IDE (there is no rako-sim beside rako), "
                          "or give --port N to reach an IDE that runs");
    }
    return o;
}

}  // namespace

Exit run_steps(const GlobalOptions& global, Output& out, const std::vector<Step>& steps, bool keep_going) {
    Session session(out);
    InterruptHandler interrupts([&session](Exit why) { session.Interrupt(why); });
    // A reader that went away ends the session as Ctrl+C does: the IDE is
    // closed properly instead of rako dying of SIGPIPE beside it.
    out.OnClosedOutput([&session, &out] {
        out.Notice("standard output was closed: ending the session");
        session.Interrupt(Exit::BrokenPipe);
    });
    bool connect = false;
    for (const Step& s : steps) connect = connect || needs_connection(s.invocation);
    Exit first = Exit::Ok;
    try {
        if (connect) session.Open(connect_options(global));
    } catch (const Failure& f) {
        out.ReportFailure("connect", f);
        session.Close();
        out.OnClosedOutput(nullptr);
        return f.exit;
    }
    for (const Step& step : steps) {
        try {
            session.ThrowIfInterrupted();
            out.SetStep(step.where, step.line);
            step.invocation.command->run(session, step.invocation);
            // A Ctrl+C that came while the step could not be stopped.
            session.ThrowIfInterrupted();
        } catch (const Failure& f) {
            out.ReportFailure(step.where, f);
            if (first == Exit::Ok) first = f.exit;
            if (!keep_going || f.exit == Exit::Lost || is_interruption(f.exit)) break;
        } catch (const std::exception& e) {
            out.ReportFailure(step.where, Failure(Exit::Failed, std::string("internal error: ") + e.what()));
            if (first == Exit::Ok) first = Exit::Failed;
            if (!keep_going) break;
        }
    }
    session.Close();
    out.OnClosedOutput(nullptr);
    // An interruption ends the run with its own status, also when a step
    // failed for another reason first.
    return session.Interrupted() ? session.Interruption() : first;
}

}  // namespace rako::cli
