// Build, rebuild, clean, cancel and flash download. Output and progress
// are paced; the completion follows the last step.
#include <array>
#include <memory>

#include "RAKO.h"
#include "sim/build/build_worker.h"
#include "sim/build/builder.h"
#include "sim/commands/download_steps.h"
#include "sim/ide.h"
#include "sim/session/command.h"

namespace rako::sim {

namespace {

// Starts the long-running project jobs and lets a host cancel a build. One handler serves build,
// rebuild and clean: a worker produces the lines, the PacedJob in ide.job sends them at its pace,
// and the finish callback stores the result in ide.build. Flash download later reads the image
// from ide.build and records its id in ide.flashed_image once it succeeds. kind_of treats a code
// other than rebuild and clean as a plain build.
BuildKind kind_of(uint32_t code) {
    return code == PRJ_REBUILD ? BuildKind::Rebuild : code == PRJ_CLEAN ? BuildKind::Clean : BuildKind::Build;
}

// Answered at once; the build's work is done on a thread of its own while
// its output is sent.
Answer build(Ide& ide, const Request& r) {
    // Shared, because the finish callback and the line source below both hold the worker, and
    // either may be the last to let go.
    auto worker = std::make_shared<BuildWorker>(std::make_unique<Build>(*ide.project, ide.build, kind_of(r.code)));
    // ide.build is replaced only here. The cancel callback leaves it alone, so a cancelled build
    // keeps the earlier result.
    auto finish = [&ide, worker](Outbox& out) {
        ide.build = worker->GetBuild().After();
        out.Send(build_complete_msg(worker->GetBuild().Code()));
    };
    auto cancel = [](Outbox& out) {
        out.Send(build_output_msg("Build cancelled."));
        out.Send(build_complete_msg(BUILD_COMPLETE_CANCELLED));
    };
    ide.job = std::make_unique<PacedJob>(r.code, ide.PaceMs(), finish, cancel);
    // Returns whether more lines may follow. Lines taken together with Ended are added to the job
    // first, so the last output is not lost.
    ide.job->SetSource([worker](PacedJob& job) {
        std::vector<std::string> lines;
        BuildWorker::Take taken = worker->TakeLines(lines);
        for (const auto& line : lines) job.Add(build_output_msg(line));
        return taken != BuildWorker::Take::Ended;
    });
    return Answer::Ok();
}

Answer cancel(Ide& ide, const Request&) {
    if (!ide.job || !ide.job->Cancellable()) return Answer::Fail(DR_STATUS_FAILED, "No build is running");
    // Cancel must come before the reset, since it works on the job that the reset destroys.
    ide.job->Cancel(ide.out);
    ide.job.reset();
    return Answer::Ok();
}

Answer flash_download(Ide& ide, const Request& r) {
    // The request itself is answered with Ok here and in the next check; the failure reaches the
    // host as a PRJ_FLASH_DOWNLOAD report.
    if (!ide.build.image) {
        ide.out.Send(text_report_msg(
            PRJ_FLASH_DOWNLOAD, DR_STATUS_FLASH_DOWNLOAD,
            "Flash download failed: '" + ide.project->output + ".elf' has not been built; build the project first"));
        return Answer::Ok();
    }
    if (!ide.project->simulator) {
        ide.out.Send(text_report_msg(PRJ_FLASH_DOWNLOAD, DR_STATUS_NO_TARGET,
                                     "Flash download failed: no debug adapter is connected"));
        return Answer::Ok();
    }
    // The image id and the verify failure are captured when the download starts, so finish works
    // with these values even if ide's own fields have changed by then.
    uint64_t image = ide.build.image_id;
    auto finish = [&ide, image, failure = ide.verify_failure](Outbox& out) {
        // A failed verification returns before flashed_image is set, which leaves the id recorded
        // earlier in place.
        if (failure) {
            out.Send(text_report_msg(PRJ_FLASH_DOWNLOAD, DR_STATUS_VERIFY_FAILED, *failure));
            return;
        }
        ide.flashed_image = image;
        out.Send(report_msg(PRJ_FLASH_DOWNLOAD, DR_STATUS_SUCCESS));
    };
    ide.job = std::make_unique<PacedJob>(r.code, ide.PaceMs(), finish);
    ide.job->Add(progress_msg(PRJ_PBAR_INIT, 0, "Flash download"));
    // A step of 20 sends 0, 20, 40, 60, 80 and 100. A step that does not divide 100 ends with a
    // shorter one: 8 sends 0, 8 and so on up to 96, then 100.
    add_download_steps(*ide.job, ide.chaos.DownloadStep());
    ide.job->Add(progress_msg(PRJ_PBAR_TEXT, 0, "Verifying..."));
    ide.job->Add(progress_msg(PRJ_PBAR_STOP, 0, ""));
    return Answer::Ok();
}

// Shared by the commands that start a job. Cancel must not use it, because kIdle would rule it out
// just when a job is running.
constexpr unsigned kBuildNeeds = kProject | kNotDebugging | kIdle;

constexpr std::array kCommands{
    CommandEntry{PRJ_BUILD, 0, kBuildNeeds, build},
    CommandEntry{PRJ_REBUILD, 0, kBuildNeeds, build},
    CommandEntry{PRJ_CLEAN, 0, kBuildNeeds, build},
    CommandEntry{PRJ_BUILD_CANCEL, 0, kNothing, cancel},
    CommandEntry{PRJ_FLASH_DOWNLOAD, 0, kBuildNeeds, flash_download},
};

}  // namespace

std::span<const CommandEntry> build_commands() { return kCommands; }

}  // namespace rako::sim
