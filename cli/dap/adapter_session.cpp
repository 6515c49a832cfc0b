// The session's course: initialize, launch or attach, configuration done,
// restart, disconnect, and the loss of the IDE.
#include <chrono>
#include <cstring>

#include "adapter.h"

#include "target_access.h"

#include "../ide_location.h"

namespace rako::dap {

namespace {

constexpr int kEntryStopWaitMs = 5000;

std::string text_arg(const Json& args, const char* name, const std::string& fallback = {}) {
    auto it = args.find(name);
    if (it == args.end() || it->is_null()) return fallback;
    if (!it->is_string()) throw RequestError(std::string("'") + name + "' must be a string");
    return it->get<std::string>();
}

bool flag_arg(const Json& args, const char* name, bool fallback) {
    auto it = args.find(name);
    if (it == args.end() || it->is_null()) return fallback;
    if (!it->is_boolean()) throw RequestError(std::string("'") + name + "' must be true or false");
    return it->get<bool>();
}

int port_arg(const Json& args, bool required) {
    auto it = args.find("port");
    if (it == args.end() || it->is_null()) {
        if (required) throw RequestError("'port' of the running IDE is needed");
        return 0;
    }
    if (!it->is_number_integer() || it->get<int64_t>() < 1 || it->get<int64_t>() > 65535)
        throw RequestError("'port' must be a TCP port from 1 to 65535");
    return int(it->get<int64_t>());
}

int32_t mode_arg(const Json& args) {
    const std::string m = text_arg(args, "mode", "normal");
    if (m == "normal") return RAKO_MODE_NORMAL;
    if (m == "labview") return RAKO_MODE_LABVIEW;
    throw RequestError("'mode' is \"normal\" or \"labview\", not '" + m + "'");
}

std::filesystem::path project_arg(const Json& args, bool required) {
    const std::string p = text_arg(args, "project");
    if (p.empty()) {
        if (required) throw RequestError("'project' (the .dr2 file) is needed");
        return {};
    }
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(p, ec).lexically_normal();
    if (ec || !std::filesystem::is_regular_file(path, ec)) throw RequestError("there is no project file '" + p + "'");
    return path;
}

bool is_error_line(const std::string& line) {
    return line.find(": error") != std::string::npos || line.find("error:") == 0;
}

}  // namespace

void Adapter::on_initialize(const Request& r) {
    if (initialized_) throw RequestError("'initialize' was sent twice");
    const Json& a = r.arguments;
    lines_from_1_ = flag_arg(a, "linesStartAt1", true);
    columns_from_1_ = flag_arg(a, "columnsStartAt1", true);
    client_progress_ = flag_arg(a, "supportsProgressReporting", false);
    initialized_ = true;
    const Json access = Json::array({"read", "write", "readWrite"});
    reply(r, {
                 {"supportsConfigurationDoneRequest", true},
                 {"supportsFunctionBreakpoints", true},
                 {"supportsHitConditionalBreakpoints", true},
                 {"supportsLogPoints", true},
                 {"supportsInstructionBreakpoints", true},
                 {"supportsDataBreakpoints", true},
                 {"supportsSteppingGranularity", true},
                 {"supportsEvaluateForHovers", true},
                 {"supportsSetVariable", true},
                 {"supportsSetExpression", true},
                 {"supportsValueFormattingOptions", true},
                 {"supportsReadMemoryRequest", true},
                 {"supportsWriteMemoryRequest", true},
                 {"supportsRestartRequest", true},
                 {"supportTerminateDebuggee", true},
                 {"exceptionBreakpointFilters", Json::array()},
             });
}

void Adapter::open_ide(const OpenOptions& o) {
    if (ide_.is_open()) throw RequestError("the session has its IDE already");
    ide_.open(o);
    log(std::string(ide_.launched() ? "launched the IDE on port " : "connected to the IDE on port ") +
        std::to_string(ide_.port()));
}

void Adapter::load_and_build(const Json& args) {
    if (!text_arg(args, "project").empty()) {
        const std::string path = project_arg(args, true).string();
        std::vector<unsigned char> buf(sizeof(PRJDATA) + path.size() + 1, 0);
        PRJDATA* d = reinterpret_cast<PRJDATA*>(buf.data());
        d->nLen = uint32_t(path.size() + 1);
        std::memcpy(d->szNames, path.c_str(), path.size() + 1);
        ide_.check(RAKO_PRJ_LOAD(ide_.handle(), d, uint32_t(8 + path.size() + 1)), "loading the project");
        output("console", "Loaded " + path + "\n");
    }
    if (!flag_arg(args, "build", true)) return;
    const bool rebuild = flag_arg(args, "rebuild", false);
    std::string first_error;
    start_progress(rebuild ? "Rebuilding" : "Building");
    ide_.on_build_line = [&](const std::string& line) {
        output("console", line + "\n");
        if (first_error.empty() && is_error_line(line)) first_error = line;
        update_progress(line, std::nullopt);
    };
    const int32_t result = RAKO_PRJ_BUILD(ide_.handle(), rebuild ? 1 : 0);
    ide_.on_build_line = nullptr;
    const uint32_t outcome = result == RAKO_STATUS_SUCCESS ? ide_.last_status() : 0;
    end_progress(outcome == DR_STATUS_BUILD_FAILED ? "failed" : "done");
    ide_.check(result, "building");
    if (outcome == DR_STATUS_BUILD_FAILED)
        throw RequestError("the build failed: " +
                           (first_error.empty() ? std::string("see the build output") : first_error));
    if (outcome == DR_STATUS_BUILD_CANCELLED) throw RequestError("the build was cancelled");
}

void Adapter::enter_debugger() {
    int32_t running = 0;
    int32_t r = RAKO_DBG_STATUS(ide_.handle(), &running);
    if (r == RAKO_STATUS_SUCCESS) {
        found_running_ = running != 0;
        running_ = found_running_;
        return;  // debugging already: used as it is
    }
    if (r != RAKO_STATUS_COMMAND_ERROR || ide_.last_status() != DR_STATUS_NOT_DEBUGGING)
        ide_.check(r, "asking whether the IDE debugs");
    // The IDE's own halt on the way in is no stop the client asked about.
    swallow_stops_ = true;
    ide_.on_progress = [this](uint32_t kind, const std::string& text, uint32_t value) {
        take_download_progress(kind, text, value);
    };
    r = RAKO_DBG_ENTER(ide_.handle());
    ide_.on_progress = nullptr;
    end_progress();
    ide_.check(r, "entering the debugger");
    entered_debugger_ = true;
}

void Adapter::drain_entry_stops() {
    // The target may still be on its way to the start of main; requests
    // that come meanwhile wait their turn.
    std::deque<Input> later;
    int32_t running = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEntryStopWaitMs);
    while (RAKO_DBG_STATUS(ide_.handle(), &running) == RAKO_STATUS_SUCCESS && running && !lost_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        std::optional<Input> in = inputs_.pop(int(left.count()));
        if (!in) break;
        if (auto* m = std::get_if<IdeMessage>(&*in))
            take(*m);
        else
            later.push_back(std::move(*in));
    }
    inputs_.push_front(std::move(later));
}

void Adapter::on_launch(const Request& r) {
    const Json& a = r.arguments;
    if (target_ready_ || ide_.is_open()) throw RequestError("the session has launched or attached already");
    no_debug_ = flag_arg(a, "noDebug", false);
    stop_on_entry_ = flag_arg(a, "stopOnEntry", false);
    project_dir_ = project_arg(a, true).parent_path();
    OpenOptions o;
    o.ide = text_arg(a, "ide", cli::default_ide_program());
    if (o.ide.empty()) throw RequestError("no IDE to launch: give 'ide' (there is no rako-sim beside rako)");
    o.port = port_arg(a, false);
    o.mode = mode_arg(a);
    o.traffic_log = traffic_log_;
    open_ide(o);
    launched_ = true;
    load_and_build(a);
    if (no_debug_) {
        ide_.on_progress = [this](uint32_t kind, const std::string& text, uint32_t value) {
            take_download_progress(kind, text, value);
        };
        const int32_t d = RAKO_PRJ_FLASH_DOWNLOAD(ide_.handle());
        ide_.on_progress = nullptr;
        end_progress();
        ide_.check(d, "downloading");
        output("console", "Downloaded; the target runs the program without the debugger.\n");
        reply(r);
        send_event("terminated");
        return;
    }
    enter_debugger();
    target_ready_ = true;
    reply(r);
    send_event("initialized");
}

void Adapter::on_attach(const Request& r) {
    const Json& a = r.arguments;
    if (target_ready_ || ide_.is_open()) throw RequestError("the session has launched or attached already");
    stop_on_entry_ = flag_arg(a, "stopOnEntry", false);
    project_dir_ = project_arg(a, false).parent_path();
    OpenOptions o;
    o.port = port_arg(a, true);
    o.mode = mode_arg(a);
    o.traffic_log = traffic_log_;
    open_ide(o);
    enter_debugger_for_attach(a);
    target_ready_ = true;
    reply(r);
    send_event("initialized");
}

void Adapter::enter_debugger_for_attach(const Json& a) {
    int32_t running = 0;
    if (RAKO_DBG_STATUS(ide_.handle(), &running) != RAKO_STATUS_SUCCESS) {
        // Not debugging: the image must be up to date before the debugger
        // can load it; an IDE without a project gets the one named.
        uint32_t files = 0;
        const int32_t p = RAKO_PRJ_ACTIVE_FILES(ide_.handle(), &files);
        if (p == RAKO_STATUS_COMMAND_ERROR && ide_.last_status() == DR_STATUS_NO_PROJECT) {
            if (project_dir_.empty()) throw RequestError("the IDE has no project loaded: give 'project'");
            load_and_build(a);
        } else {
            Json build_only = a;
            build_only.erase("project");
            load_and_build(build_only);
        }
    }
    enter_debugger();
}

void Adapter::on_configuration_done(const Request& r) {
    if (entered_debugger_) drain_entry_stops();
    swallow_stops_ = false;
    reply(r);
    if (running_) return;  // attached to a running target: it goes on
    // An attached target is shown where it is; a launched one runs.
    if (stop_on_entry_ || !launched_) {
        report_stopped({"entry", launched_ ? "" : "attached", false}, std::nullopt);
        return;
    }
    start_target();
}

void Adapter::on_restart(const Request& r) {
    require_not_lost();
    pending_ = running_ ? Pending::None : Pending::Entry;
    ide_.check(RAKO_DBG_RESET(ide_.handle()), "resetting the target");
    reply(r);
}

void Adapter::leave_as_found() {
    if (!ide_.is_open() || lost_ || ide_.launched()) return;
    // The adapter's own breakpoints go; the IDE's stay.
    for (BreakpointKind k : {BreakpointKind::Function, BreakpointKind::Instruction, BreakpointKind::Data})
        for (uint32_t t : breakpoints_.ticks(k)) try_delete(t);
    for (const auto& source : breakpoint_sources_)
        for (uint32_t t : breakpoints_.ticks(BreakpointKind::Source, source)) try_delete(t);
    if (entered_debugger_) {
        log("leaving the debugger, which the adapter entered");
        RAKO_DBG_EXIT(ide_.handle());
        return;
    }
    int32_t running = 0;
    if (found_running_ && RAKO_DBG_STATUS(ide_.handle(), &running) == RAKO_STATUS_SUCCESS && !running) {
        log("starting the target again, as it was found running");
        RAKO_DBG_START_EXECUTION(ide_.handle());
    }
}

void Adapter::try_delete(uint32_t tick) {
    try {
        delete_breakpoint(ide_, tick);
    } catch (const RequestError& e) {
        log(e.what());
    }
    breakpoints_.remove(tick);
}

void Adapter::on_disconnect(const Request& r) {
    const bool terminate = flag_arg(r.arguments, "terminateDebuggee", launched_);
    if (ide_.is_open()) {
        if (launched_ && !terminate) log("the IDE was launched by the library, which ends it with the connection");
        leave_as_found();
        log(ide_.launched() || terminate ? "ending the IDE" : "closing the connection, leaving the IDE running");
        ide_.close(terminate);
    }
    reply(r);
    done_ = true;
}

void Adapter::on_lost() {
    if (lost_) return;
    lost_ = true;
    running_ = false;
    end_progress();
    output("important", "Lost the connection to the IDE.\n");
    send_event("terminated");
    // A launched IDE would be launched again by the library: it ends here.
    ide_.close(false);
}

void Adapter::require_not_lost() {
    if (lost_ || !ide_.is_open()) throw RequestError("the connection to the IDE is lost");
}

}  // namespace rako::dap
