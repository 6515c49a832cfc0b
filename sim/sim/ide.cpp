#include "sim/ide.h"

namespace rako::sim {

void Ide::set_project(std::optional<Project> p) {
    debugger.end();
    job.reset();
    build = BuildState{};
    flashed_image = 0;
    project = std::move(p);
}

int Ide::due_in() const {
    auto now = PacedJob::Clock::now();
    int job_due = job ? job->due_in(now) : -1;
    int target_due = debugger.due_in(now);
    if (job_due < 0) return target_due;
    if (target_due < 0) return job_due;
    return job_due < target_due ? job_due : target_due;
}

void Ide::advance() {
    auto now = PacedJob::Clock::now();
    if (job) {
        job->advance(out, now);
        if (job && job->done()) job.reset();
    }
    if (debugger.active()) debugger.advance(out, now);
}

void Ide::drop_client_work() { job.reset(); }

}  // namespace rako::sim
