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

BuildKind kind_of(uint32_t code) {
    return code == PRJ_REBUILD ? BuildKind::Rebuild : code == PRJ_CLEAN ? BuildKind::Clean : BuildKind::Build;
}

// Answered at once; the build's work is done on a thread of its own while
// its output is sent.
Answer build(Ide& ide, const Request& r) {
    auto worker = std::make_shared<BuildWorker>(std::make_unique<Build>(*ide.project, ide.build, kind_of(r.code)));
    auto finish = [&ide, worker](Outbox& out) {
        ide.build = worker->build().after();
        out.send(build_complete_msg(worker->build().code()));
    };
    auto cancel = [](Outbox& out) {
        out.send(build_output_msg("Build cancelled."));
        out.send(build_complete_msg(BUILD_COMPLETE_CANCELLED));
    };
    ide.job = std::make_unique<PacedJob>(r.code, ide.pace_ms(), finish, cancel);
    ide.job->set_source([worker](PacedJob& job) {
        std::vector<std::string> lines;
        BuildWorker::Take taken = worker->take(lines);
        for (const auto& line : lines) job.add(build_output_msg(line));
        return taken != BuildWorker::Take::Ended;
    });
    return Answer::ok();
}

Answer cancel(Ide& ide, const Request&) {
    if (!ide.job || !ide.job->cancellable()) return Answer::fail(DR_STATUS_FAILED, "No build is running");
    ide.job->cancel(ide.out);
    ide.job.reset();
    return Answer::ok();
}

Answer flash_download(Ide& ide, const Request& r) {
    if (!ide.build.image) {
        ide.out.send(text_report_msg(
            PRJ_FLASH_DOWNLOAD, DR_STATUS_FLASH_DOWNLOAD,
            "Flash download failed: '" + ide.project->output + ".elf' has not been built; build the project first"));
        return Answer::ok();
    }
    if (!ide.project->simulator) {
        ide.out.send(text_report_msg(PRJ_FLASH_DOWNLOAD, DR_STATUS_NO_TARGET,
                                     "Flash download failed: no debug adapter is connected"));
        return Answer::ok();
    }
    uint64_t image = ide.build.image_id;
    auto finish = [&ide, image, failure = ide.verify_failure](Outbox& out) {
        if (failure) {
            out.send(text_report_msg(PRJ_FLASH_DOWNLOAD, DR_STATUS_VERIFY_FAILED, *failure));
            return;
        }
        ide.flashed_image = image;
        out.send(report_msg(PRJ_FLASH_DOWNLOAD, DR_STATUS_SUCCESS));
    };
    ide.job = std::make_unique<PacedJob>(r.code, ide.pace_ms(), finish);
    ide.job->add(progress_msg(PRJ_PBAR_INIT, 0, "Flash download"));
    add_download_steps(*ide.job, ide.chaos.download_step());
    ide.job->add(progress_msg(PRJ_PBAR_TEXT, 0, "Verifying..."));
    ide.job->add(progress_msg(PRJ_PBAR_STOP, 0, ""));
    return Answer::ok();
}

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
