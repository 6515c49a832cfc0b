// The session's course: initialize, launch or attach, configuration done,
// restart, disconnect, and the loss of the IDE.
#include <chrono>
#include <cstring>

#include "adapter.h"

#include "target_access.h"

#include "../ide_location.h"

namespace rako::dap {

namespace {

// Limits the whole wait in DrainEntryStops, not the wait for one message.
constexpr int kEntryStopWaitMs = 5000;

// A missing argument and an explicit null both give the fallback; a value of another type is
// refused rather than converted. flag_arg follows the same rule.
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

// Gives 0 when the port is absent and not required, which the range check keeps apart from a port
// the client named.
int port_arg(const Json& args, bool required) {
    auto it = args.find("port");
    if (it == args.end() || it->is_null()) {
        if (required) throw RequestError("'port' of the running IDE is needed");
        return 0;
    }
    // The type is tested before the value is read, so 8080.5 or "8080" is refused. An unsigned
    // value too large for int64_t, such as 18446744073709551615, reads as -1 and fails the lower
    // limit.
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

// A relative path is resolved against the adapter's working directory. An optional project that is
// absent gives an empty path, whose parent is empty too; EnterDebuggerForAttach tests project_dir_
// for that.
std::filesystem::path project_arg(const Json& args, bool required) {
    const std::string p = text_arg(args, "project");
    if (p.empty()) {
        if (required) throw RequestError("'project' (the .dr2 file) is needed");
        return {};
    }
    std::error_code ec;
    std::filesystem::path path = std::filesystem::absolute(p, ec).lexically_normal();
    // The error from absolute() is tested before ec is used again. With ec passed in, a file that
    // cannot be examined counts as missing instead of raising a filesystem exception.
    if (ec || !std::filesystem::is_regular_file(path, ec)) throw RequestError("there is no project file '" + p + "'");
    return path;
}

// Matches "main.c(12): error C20" and "error: no input", but not "0 errors found".
bool is_error_line(const std::string& line) {
    return line.find(": error") != std::string::npos || line.find("error:") == 0;
}

}  // namespace

void Adapter::OnInitialize(const Request& r) {
    if (initialized_) throw RequestError("'initialize' was sent twice");
    const Json& a = r.arguments;
    lines_from_1_ = flag_arg(a, "linesStartAt1", true);
    columns_from_1_ = flag_arg(a, "columnsStartAt1", true);
    client_progress_ = flag_arg(a, "supportsProgressReporting", false);
    // Set only after the flags were read, so a request refused for a wrong argument type can be
    // sent again.
    initialized_ = true;
    const Json access = Json::array({"read", "write", "readWrite"});
    Reply(r, {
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

void Adapter::OpenIde(const OpenOptions& o) {
    if (ide_.IsOpen()) throw RequestError("the session has its IDE already");
    ide_.Open(o);
    Log(std::string(ide_.Launched() ? "launched the IDE on port " : "connected to the IDE on port ") +
        std::to_string(ide_.Port()));
}

// Loads the project if one is named, then builds unless "build" is false. Throws on a failed or
// cancelled build, so callers go on to the debugger only with a build that passed or was not asked
// for.
void Adapter::LoadAndBuild(const Json& args) {
    if (!text_arg(args, "project").empty()) {
        const std::string path = project_arg(args, true).string();
        // The buffer is zeroed and has room for the structure, the path and its terminating zero.
        // The zero counts in nLen: a path of 10 characters gives nLen 11 and a call size of 8 + 11
        // = 19.
        std::vector<unsigned char> buf(sizeof(PRJDATA) + path.size() + 1, 0);
        PRJDATA* d = reinterpret_cast<PRJDATA*>(buf.data());
        d->nLen = uint32_t(path.size() + 1);
        std::memcpy(d->szNames, path.c_str(), path.size() + 1);
        ide_.Check(RAKO_PRJ_LOAD(ide_.Handle(), d, uint32_t(8 + path.size() + 1)), "loading the project");
        Output("console", "Loaded " + path + "\n");
    }
    if (!flag_arg(args, "build", true)) return;
    const bool rebuild = flag_arg(args, "rebuild", false);
    std::string first_error;
    StartProgress(rebuild ? "Rebuilding" : "Building");
    ide_.on_build_line = [&](const std::string& line) {
        Output("console", line + "\n");
        if (first_error.empty() && is_error_line(line)) first_error = line;
        UpdateProgress(line, std::nullopt);
    };
    const int32_t result = RAKO_PRJ_BUILD(ide_.Handle(), rebuild ? 1 : 0);
    // The callback holds a reference to first_error in this stack frame, so it is taken off before
    // anything below can throw.
    ide_.on_build_line = nullptr;
    // A build that fails is still a command that succeeded: result is RAKO_STATUS_SUCCESS and the
    // outcome stands in LastStatus. When the command itself fails, Check below reports it.
    const uint32_t outcome = result == RAKO_STATUS_SUCCESS ? ide_.LastStatus() : 0;
    // Ended before the checks, so an exception does not leave the client with an open progress.
    EndProgress(outcome == DR_STATUS_BUILD_FAILED ? "failed" : "done");
    ide_.Check(result, "building");
    if (outcome == DR_STATUS_BUILD_FAILED)
        throw RequestError("the build failed: " +
                           (first_error.empty() ? std::string("see the build output") : first_error));
    if (outcome == DR_STATUS_BUILD_CANCELLED) throw RequestError("the build was cancelled");
}

// Leaves one of two states for LeaveAsFound. If the IDE was debugging already, found_running_
// records whether the target ran and entered_debugger_ is left alone; otherwise the debugger is
// entered here and entered_debugger_ is set.
void Adapter::EnterDebugger() {
    int32_t running = 0;
    int32_t r = RAKO_DBG_STATUS(ide_.Handle(), &running);
    if (r == RAKO_STATUS_SUCCESS) {
        found_running_ = running != 0;
        running_ = found_running_;
        return;  // debugging already: used as it is
    }
    // Only the answer that the IDE is not debugging leads on to entering; other failures go to
    // Check.
    if (r != RAKO_STATUS_COMMAND_ERROR || ide_.LastStatus() != DR_STATUS_NOT_DEBUGGING)
        ide_.Check(r, "asking whether the IDE debugs");
    // The IDE's own halt on the way in is no stop the client asked about.
    swallow_stops_ = true;
    ide_.on_progress = [this](uint32_t kind, const std::string& text, uint32_t value) {
        TakeDownloadProgress(kind, text, value);
    };
    r = RAKO_DBG_ENTER(ide_.Handle());
    ide_.on_progress = nullptr;
    // Closes a progress whose PRJ_PBAR_STOP did not come; after a normal stop it does nothing.
    EndProgress();
    ide_.Check(r, "entering the debugger");
    entered_debugger_ = true;
}

// Runs on the adapter's own input queue while the target moves. IDE messages are handled at once,
// so an entry stop reaches TakeStop while swallow_stops_ is still set; other inputs are put aside.
void Adapter::DrainEntryStops() {
    // The target may still be on its way to the start of main; requests
    // that come meanwhile wait their turn.
    std::deque<Input> later;
    int32_t running = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEntryStopWaitMs);
    // The status is asked again after each input, so the loop ends once the target stands, the
    // status call fails, or the connection is lost.
    while (RAKO_DBG_STATUS(ide_.Handle(), &running) == RAKO_STATUS_SUCCESS && running && !lost_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        // The deadline was fixed before the loop: if 1200 ms have gone, the next Pop waits at most
        // 3800 ms. However many messages arrive, they do not extend the wait.
        if (left.count() <= 0) break;
        std::optional<Input> in = inputs_.Pop(int(left.count()));
        if (!in) break;
        if (auto* m = std::get_if<IdeMessage>(&*in))
            Take(*m);
        else
            later.push_back(std::move(*in));
    }
    // The inputs put aside came before those still queued, so they go back to the front in their
    // old order.
    inputs_.PushFront(std::move(later));
}

// Opens the IDE, loads and builds, then either downloads and ends the session or enters the
// debugger. The reply is sent only after all this, so a failure on the way can still be the answer
// to the request.
void Adapter::OnLaunch(const Request& r) {
    const Json& a = r.arguments;
    if (target_ready_ || ide_.IsOpen()) throw RequestError("the session has launched or attached already");
    no_debug_ = flag_arg(a, "noDebug", false);
    stop_on_entry_ = flag_arg(a, "stopOnEntry", false);
    project_dir_ = project_arg(a, true).parent_path();
    OpenOptions o;
    o.ide = text_arg(a, "ide", cli::default_ide_program());
    if (o.ide.empty()) throw RequestError("no IDE to launch: give 'ide' (there is no rako-sim beside rako)");
    o.port = port_arg(a, false);
    o.mode = mode_arg(a);
    o.traffic_log = traffic_log_;
    OpenIde(o);
    // Set before the build, so that after a failed build OnDisconnect still ends the IDE by
    // default.
    launched_ = true;
    LoadAndBuild(a);
    // This path leaves target_ready_ as it was, false, so PollSerial does not read a target that
    // runs without the debugger.
    if (no_debug_) {
        ide_.on_progress = [this](uint32_t kind, const std::string& text, uint32_t value) {
            TakeDownloadProgress(kind, text, value);
        };
        const int32_t d = RAKO_PRJ_FLASH_DOWNLOAD(ide_.Handle());
        ide_.on_progress = nullptr;
        EndProgress();
        ide_.Check(d, "downloading");
        Output("console", "Downloaded; the target runs the program without the debugger.\n");
        Reply(r);
        SendEvent("terminated");
        return;
    }
    EnterDebugger();
    // Ready before the client hears "initialized", which invites it to send its breakpoints and
    // then configurationDone.
    target_ready_ = true;
    Reply(r);
    SendEvent("initialized");
}

// The port is required and the project optional. launched_ is not set, which later makes
// OnConfigurationDone show the target where it stands and OnDisconnect leave the IDE running by
// default.
void Adapter::OnAttach(const Request& r) {
    const Json& a = r.arguments;
    if (target_ready_ || ide_.IsOpen()) throw RequestError("the session has launched or attached already");
    stop_on_entry_ = flag_arg(a, "stopOnEntry", false);
    project_dir_ = project_arg(a, false).parent_path();
    OpenOptions o;
    o.port = port_arg(a, true);
    o.mode = mode_arg(a);
    o.traffic_log = traffic_log_;
    OpenIde(o);
    EnterDebuggerForAttach(a);
    target_ready_ = true;
    Reply(r);
    SendEvent("initialized");
}

void Adapter::EnterDebuggerForAttach(const Json& a) {
    int32_t running = 0;
    if (RAKO_DBG_STATUS(ide_.Handle(), &running) != RAKO_STATUS_SUCCESS) {
        // Not debugging: the image must be up to date before the debugger
        // can load it; an IDE without a project gets the one named.
        uint32_t files = 0;
        const int32_t p = RAKO_PRJ_ACTIVE_FILES(ide_.Handle(), &files);
        if (p == RAKO_STATUS_COMMAND_ERROR && ide_.LastStatus() == DR_STATUS_NO_PROJECT) {
            if (project_dir_.empty()) throw RequestError("the IDE has no project loaded: give 'project'");
            LoadAndBuild(a);
        } else {
            // Without "project" LoadAndBuild skips the load and builds what the IDE has open; the
            // client's "build" and "rebuild" still count.
            Json build_only = a;
            build_only.erase("project");
            LoadAndBuild(build_only);
        }
    }
    EnterDebugger();
}

// The client has set its breakpoints by now, so a launched target can start without running past
// them.
void Adapter::OnConfigurationDone(const Request& r) {
    // Must come before swallow_stops_ is cleared, or the halt on the way into main would reach the
    // client as a stop of its own.
    if (entered_debugger_) DrainEntryStops();
    swallow_stops_ = false;
    Reply(r);
    if (running_) return;  // attached to a running target: it goes on
    // An attached target is shown where it is; a launched one runs.
    if (stop_on_entry_ || !launched_) {
        ReportStopped({"entry", launched_ ? "" : "attached", false}, std::nullopt);
        return;
    }
    StartTarget();
}

void Adapter::OnRestart(const Request& r) {
    RequireNotLost();
    // TakeStop hands pending_ to describe_stop. It is set before the reset, so a stop that follows
    // finds it in place.
    pending_ = running_ ? Pending::None : Pending::Entry;
    ide_.Check(RAKO_DBG_RESET(ide_.Handle()), "resetting the target");
    Reply(r);
}

// Needs the open connection, so OnDisconnect calls it before Close. A launched IDE is skipped,
// since it ends with the connection and has no earlier state to return to.
void Adapter::LeaveAsFound() {
    if (!ide_.IsOpen() || lost_ || ide_.Launched()) return;
    // The adapter's own breakpoints go; the IDE's stay.
    for (BreakpointKind k : {BreakpointKind::Function, BreakpointKind::Instruction, BreakpointKind::Data})
        for (uint32_t t : breakpoints_.Ticks(k)) TryDelete(t);
    // Ticks filters source breakpoints by their path, so they are collected one source at a time.
    for (const auto& source : breakpoint_sources_)
        for (uint32_t t : breakpoints_.Ticks(BreakpointKind::Source, source)) TryDelete(t);
    // found_running_ is set only where the debugger was already in use, so there is no target to
    // start again on this path.
    if (entered_debugger_) {
        Log("leaving the debugger, which the adapter entered");
        RAKO_DBG_EXIT(ide_.Handle());
        return;
    }
    int32_t running = 0;
    // Started again only if it ran when the adapter came and stands now; a target still running is
    // not touched.
    if (found_running_ && RAKO_DBG_STATUS(ide_.Handle(), &running) == RAKO_STATUS_SUCCESS && !running) {
        Log("starting the target again, as it was found running");
        RAKO_DBG_START_EXECUTION(ide_.Handle());
    }
}

// A refused delete is logged and the tick leaves the book all the same, so the loops in
// LeaveAsFound reach the remaining breakpoints. They walk the copy that Ticks returns, which the
// removal does not disturb.
void Adapter::TryDelete(uint32_t tick) {
    try {
        delete_breakpoint(ide_, tick);
    } catch (const RequestError& e) {
        Log(e.what());
    }
    breakpoints_.Remove(tick);
}

void Adapter::OnDisconnect(const Request& r) {
    // Without the argument, a launched IDE is ended and an attached one is kept.
    const bool terminate = flag_arg(r.arguments, "terminateDebuggee", launched_);
    if (ide_.IsOpen()) {
        if (launched_ && !terminate) Log("the IDE was launched by the library, which ends it with the connection");
        LeaveAsFound();
        Log(ide_.Launched() || terminate ? "ending the IDE" : "closing the connection, leaving the IDE running");
        ide_.Close(terminate);
    }
    Reply(r);
    done_ = true;
}

// Acts once, however often the loss is noticed. lost_ is set first, and from then on
// RequireNotLost refuses run commands and PollSerial stops reading.
void Adapter::OnLost() {
    if (lost_) return;
    lost_ = true;
    running_ = false;
    EndProgress();
    Output("important", "Lost the connection to the IDE.\n");
    SendEvent("terminated");
    // A launched IDE would be launched again by the library: it ends here.
    ide_.Close(false);
}

// Also throws when no IDE was opened yet. Run commands call it before they touch pending_ or
// own_starts_, so a refusal leaves that state unchanged.
void Adapter::RequireNotLost() {
    if (lost_ || !ide_.IsOpen()) throw RequestError("the connection to the IDE is lost");
}

}  // namespace rako::dap
