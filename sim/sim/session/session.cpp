#include "sim/session/session.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>

#include "RAKO.h"
#include "platform/platform.h"
#include "sim/log.h"
#include "sim/session/command.h"

namespace rako::sim {

namespace {

std::string hex_code(uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", code);
    return text;
}

// The first unmet need of an entry, as a failed answer.
std::optional<Answer> unmet_need(const Ide& ide, unsigned needs) {
    if ((needs & kProject) && !ide.project) return Answer::Fail(DR_STATUS_NO_PROJECT, "No project is loaded");
    if ((needs & kIdle) && ide.job) {
        bool building = ide.job->Cancellable();
        return Answer::Fail(building ? DR_STATUS_BUILDING : DR_STATUS_FAILED,
                            building ? "A build is in progress" : "Busy with command " + hex_code(ide.job->Command()));
    }
    if ((needs & kDebugging) && !ide.debugger.Active())
        return Answer::Fail(DR_STATUS_NOT_DEBUGGING, "The debugger is not running");
    if ((needs & kNotDebugging) && ide.debugger.Active())
        return Answer::Fail(DR_STATUS_DEBUGGING, "Not possible while debugging; leave the debugger first");
    if ((needs & kAwake) && ide.debugger.Sleeping())
        return Answer::Fail(DR_STATUS_FAILED, "The debugger is asleep; wake it first");
    if ((needs & kStopped) && ide.debugger.Running())
        return Answer::Fail(DR_STATUS_TARGET_EXECUTING, "The target is running; stop it first");
    if ((needs & kMemory) && ide.debugger.Running())
        return Answer::Fail(DR_STATUS_NO_MEM_ACCESS, "The target's memory cannot be accessed while it runs");
    return std::nullopt;
}

Answer answer(Ide& ide, const Request& r) {
    const CommandEntry* e = find_command(r.code);
    if (!e) return Answer::Fail(DR_STATUS_NOT_SUPPORTED, "Command " + hex_code(r.code) + " is not supported");
    if (r.data.Size() < e->min_length)
        return Answer::Fail(DR_STATUS_FAILED, "Request for command " + hex_code(r.code) +
                                                  " too short: " + std::to_string(r.data.Size()) + " bytes, at least " +
                                                  std::to_string(e->min_length) + " needed");
    if (auto refused = unmet_need(ide, e->needs)) return *refused;
    return e->handle(ide, r);
}

}  // namespace

void dispatch(Ide& ide, const DRWIRE_MSG& command) {
    Request r{command.nCode, wire::DataView(command)};
    if (log_enabled(LogLevel::Info)) log_line(LogLevel::Info, "command " + hex_code(r.code));
    using Action = ScenarioRule::Action;
    std::optional<Answer> forced;
    ide.out.Hold();
    for (const auto& rule : ide.scenario.RulesFor(r.code)) {
        switch (rule.action) {
            case Action::Delay:
                platform::sleep_ms(uint32_t(rule.delay_ms));
                break;
            case Action::Drop:
                log_line(LogLevel::Info, "  dropped by the scenario");
                ide.out.ReleaseNothing();
                return;
            case Action::Close:
                log_line(LogLevel::Info, "  stream closed by the scenario");
                ide.out.ReleaseNothing();
                ide.out.CloseStream();
                return;
            case Action::MessageBox:
                ide.out.Send(text_report_msg(DR_MSGBOX_MSG, rule.status, rule.text));
                break;
            case Action::Status:
                forced = rule.status ? Answer::Fail(rule.status, rule.text) : Answer::Ok();
                break;
            case Action::VerifyFail:
                ide.verify_failure = rule.text;
                break;
            case Action::Notify: {
                Bytes text(rule.text.begin(), rule.text.end());
                text.push_back(0);
                ide.out.SendAhead(notification_msg(rule.status, text));
                break;
            }
        }
    }
    if (int ms = ide.chaos.AnswerDelayMs()) platform::sleep_ms(uint32_t(ms));
    ide.chaos.MaybeNotify(ide.out, true);
    Answer a = forced ? *forced : answer(ide, r);
    ide.verify_failure.reset();
    if (a.status != DR_STATUS_SUCCESS && log_enabled(LogLevel::Info))
        log_line(LogLevel::Info, "  status " + std::to_string(a.status) + ": " + a.detail);
    bool with_detail = a.status != DR_STATUS_SUCCESS && !a.detail.empty() && (forced || !ide.chaos.OmitDetail());
    ide.out.ReleaseAfter(with_detail ? detail_msg(CMD_RESPONSE, r.code, a.status, a.detail)
                                     : response_msg(r.code, a.status, a.payload));
}

namespace {

using Clock = std::chrono::steady_clock;

// The longest the loop sleeps with a client connected: it also looks for
// newcomers this often.
constexpr int kPollMs = 50;
// A newcomer waits this long for the current client to go (a client that
// closes and connects again meets itself here) before it is refused.
constexpr auto kNewcomerGrace = std::chrono::milliseconds(300);

enum class SessionEnd { Open, Closed, Exit };

// Reads and answers what the client sends within wait_ms.
SessionEnd serve_some(Ide& ide, server::Stream& stream, DRWIRE_MSG& msg, int wait_ms) {
    auto r = stream.ReadMessage(msg, wait_ms);
    if (r == server::Stream::Read::Message) {
        dispatch(ide, msg);
        if (ide.exit_requested) return SessionEnd::Exit;
    } else if (r == server::Stream::Read::Broken) {
        log_line(LogLevel::Error, "client sent a bad message length; closing its stream");
        return SessionEnd::Closed;
    } else if (r == server::Stream::Read::Closed) {
        return SessionEnd::Closed;
    }
    ide.Advance();
    if (!stream.Open()) {
        log_line(LogLevel::Error, "client took nothing of what it was sent in time; dropped");
        return SessionEnd::Closed;
    }
    return SessionEnd::Open;
}

int shorter(int a, int b) { return a < 0 ? b : (b < 0 || a < b ? a : b); }

}  // namespace

struct Newcomer {
    std::unique_ptr<server::Stream> stream;
    Clock::time_point since;
};

void serve_clients(Ide& ide, server::Listener& listener) {
    auto msg = std::make_unique<DRWIRE_MSG>();
    std::unique_ptr<server::Stream> client;
    // Each newcomer has its own grace, so that many are refused together.
    std::deque<Newcomer> newcomers;
    for (;;) {
        if (!client) {
            if (!newcomers.empty()) {
                client = std::move(newcomers.front().stream);
                newcomers.pop_front();
            } else {
                client = listener.Accept(ide.DueIn());
            }
            if (!client) {
                ide.Advance();
                continue;
            }
            client->LimitSend(ide.options.send_timeout_ms);
            ide.out.Attach(client.get());
            log_line(LogLevel::Info, "client connected");
            continue;
        }
        SessionEnd end = serve_some(ide, *client, *msg, shorter(ide.DueIn(), kPollMs));
        if (end != SessionEnd::Open) {
            ide.out.Attach(nullptr);
            ide.DropClientWork();
            client->Close();
            client.reset();
            log_line(LogLevel::Info, "client gone");
            if (end == SessionEnd::Exit) return;
            continue;
        }
        while (auto stream = listener.Accept(0)) newcomers.push_back({std::move(stream), Clock::now()});
        while (!newcomers.empty() && Clock::now() - newcomers.front().since > kNewcomerGrace) {
            log_line(LogLevel::Info, "a second client was refused: another client is connected");
            newcomers.front().stream->Close();
            newcomers.pop_front();
        }
    }
}

}  // namespace rako::sim
