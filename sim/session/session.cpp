/*
 * Runs the conversation with one client: serve_client reads messages and passes each to dispatch,
 * which finds the table entry, checks its conditions, calls the handler and sends the response.
 * State lives in the Ide, whose outbox is bound to the stream only while that client is served.
 * dispatch brackets the handler with hold and release_after, so that what the handler sends
 * follows the response. After each pass that does not end the session, the Ide advances its own
 * pending work.
 */
#include "session/session.h"

#include <cstdio>
#include <memory>

#include "RAKO.h"
#include "log.h"
#include "session/command.h"

namespace rako::sim {

namespace {

std::string hex_code(uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", code);
    return text;
}

// The first unmet need of an entry, as a failed answer.
std::optional<Answer> unmet_need(const Ide& ide, unsigned needs) {
    // The tests run in a fixed order and the first failure is the answer, so a missing project is
    // reported before a running job.
    if ((needs & kProject) && !ide.project) return Answer::fail(DR_STATUS_NO_PROJECT, "No project is loaded");
    if ((needs & kIdle) && ide.job) {
        // A cancellable job is taken to be a build; any other is reported by the code of its
        // command.
        bool building = ide.job->cancellable();
        return Answer::fail(building ? DR_STATUS_BUILDING : DR_STATUS_FAILED,
                            building ? "A build is in progress" : "Busy with command " + hex_code(ide.job->command()));
    }
    if ((needs & kDebugging) && !ide.debugger.active()) return Answer::fail(DR_STATUS_NOT_DEBUGGING, "The debugger is not running");
    if ((needs & kNotDebugging) && ide.debugger.active())
        return Answer::fail(DR_STATUS_DEBUGGING, "Not possible while debugging; leave the debugger first");
    if ((needs & kAwake) && ide.debugger.sleeping())
        return Answer::fail(DR_STATUS_FAILED, "The debugger is asleep; wake it first");
    if ((needs & kStopped) && ide.debugger.running())
        return Answer::fail(DR_STATUS_TARGET_EXECUTING, "The target is running; stop it first");
    return std::nullopt;
}

Answer answer(Ide& ide, const Request& r) {
    const CommandEntry* e = find_command(r.code);
    if (!e) return Answer::fail(DR_STATUS_NOT_SUPPORTED, "Command " + hex_code(r.code) + " is not supported");
    // Checked before the handler is called, so a handler may count on its first min_length bytes
    // being there.
    if (r.data.size() < e->min_length)
        return Answer::fail(DR_STATUS_FAILED, "Request for command " + hex_code(r.code) + " too short: " +
                                                  std::to_string(r.data.size()) + " bytes, at least " +
                                                  std::to_string(e->min_length) + " needed");
    if (auto refused = unmet_need(ide, e->needs)) return *refused;
    return e->handle(ide, r);
}

}  // namespace

void dispatch(Ide& ide, const DRWIRE_MSG& command) {
    // The view points into command without copying it, so command must stay unchanged until the
    // handler is done.
    Request r{command.nCode, wire::DataView(command)};
    if (log_enabled(LogLevel::Info)) log_line(LogLevel::Info, "command " + hex_code(r.code));
    ide.out.hold();
    Answer a = answer(ide, r);
    if (a.status != DR_STATUS_SUCCESS && log_enabled(LogLevel::Info))
        log_line(LogLevel::Info, "  status " + std::to_string(a.status) + ": " + a.detail);
    ide.out.release_after(a.status != DR_STATUS_SUCCESS && !a.detail.empty()
                              ? detail_msg(CMD_RESPONSE, r.code, a.status, a.detail)
                              : response_msg(r.code, a.status, a.payload));
}

SessionEnd serve_client(Ide& ide, server::Stream& stream) {
    auto msg = std::make_unique<DRWIRE_MSG>();
    ide.out.attach(&stream);
    SessionEnd end = SessionEnd::Closed;
    for (;;) {
        // A result other than the three tested below falls through to advance(), which is how work
        // moves on while the client is silent.
        auto r = stream.read(*msg, ide.due_in());
        if (r == server::Stream::Read::Message) {
            dispatch(ide, *msg);
            if (ide.exit_requested) {
                end = SessionEnd::Exit;
                break;
            }
        } else if (r == server::Stream::Read::Broken) {
            log_line(LogLevel::Error, "client sent a bad message length; closing its stream");
            end = SessionEnd::Broken;
            break;
        } else if (r == server::Stream::Read::Closed) {
            break;
        }
        ide.advance();
    }
    // Detached first, so that nothing sent while the client's work is dropped goes to the old
    // stream.
    ide.out.attach(nullptr);
    ide.drop_client_work();
    stream.close();
    return end;
}

}  // namespace rako::sim
