/*
 * Swaps the project together with the state that hangs on it, and shares one clock reading per
 * call between the paced job and the debug session.
 */
#include "sim/ide.h"

namespace rako::sim {

void Ide::SetProject(std::optional<Project> p) {
    debugger.End();
    job.reset();
    build = BuildState{};
    flashed_image = 0;
    project = std::move(p);
}

int Ide::DueIn() const {
    auto now = PacedJob::Clock::now();
    int job_due = job ? job->DueIn(now) : -1;
    int target_due = debugger.DueIn(now);
    // -1 means no deadline, so a plain minimum would wrongly prefer it.
    if (job_due < 0) return target_due;
    if (target_due < 0) return job_due;
    return job_due < target_due ? job_due : target_due;
}

void Ide::Advance() {
    auto now = PacedJob::Clock::now();
    if (job) {
        job->Advance(out, now);
        if (job && job->Done()) job.reset();
    }
    if (debugger.Active()) debugger.Advance(out, now);
}

void Ide::DropClientWork() { job.reset(); }

}  // namespace rako::sim
