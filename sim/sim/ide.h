// The state of the simulated IDE that outlives client streams: window, the
// loaded project, what builds left, the long command in progress and the
// debug session.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "sim/build/builder.h"
#include "sim/chaos.h"
#include "sim/options.h"
#include "sim/project/project.h"
#include "sim/scenario.h"
#include "sim/session/outbox.h"
#include "sim/session/paced_job.h"
#include "sim/target/debugger.h"

namespace rako::sim {

struct WindowState {
    enum class Placement { Normal, Minimised, Maximised };
    Placement placement = Placement::Normal;
    bool visible = true;
    bool ui_locked = false;
};

struct Ide {
    explicit Ide(const Options& o) : options(o), debugger(o.run_ms) {}

    Options options;
    Outbox out;
    WindowState window;
    std::optional<Project> project;
    BuildState build;
    uint64_t flashed_image = 0;  // image_id of what the device's flash holds; 0: nothing
    std::unique_ptr<PacedJob> job;
    Debugger debugger;
    bool exit_requested = false;
    Scenario scenario;
    Chaos chaos;
    // Set while a command runs whose download the scenario makes fail.
    std::optional<std::string> verify_failure;

    // The time between two steps of a paced job about to start.
    int PaceMs() { return chaos.PaceMs(options.pace_ms); }
    // Replaces the project; builds, flash and the debug session start over.
    void SetProject(std::optional<Project> p);
    // Milliseconds until the job or the target next needs time, -1: never.
    int DueIn() const;
    void Advance();
    // Ends what belonged to a client that went away.
    void DropClientWork();
};

}  // namespace rako::sim
