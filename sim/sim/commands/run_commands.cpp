// Entering and leaving the debugger, running, stopping, resetting and
// stepping the target, sleep and wake, time and code verification.
#include <array>
#include <cstring>

#include "RAKO.h"
#include "sim/commands/download_steps.h"
#include "sim/ide.h"
#include "sim/session/command.h"

namespace rako::sim {

namespace {

std::vector<Region> regions_of(const Project& p) {
    return {{p.rom.name, p.rom.base, p.rom.size, false},
            {p.ram.name, p.ram.base, p.ram.size, true},
            {kPeripherals.name, kPeripherals.base, kPeripherals.size, true}};
}

// The debugger cannot start: a message box, then the failed completion.
Answer refuse_enter(Ide& ide, uint32_t status, const std::string& text) {
    ide.out.Send(text_report_msg(DR_MSGBOX_MSG, status, text));
    ide.out.Send(text_report_msg(DBG_ENTER, status, text));
    return Answer::Ok();
}

Answer enter(Ide& ide, const Request& r) {
    Project& p = *ide.project;
    if (!ide.build.image)
        return refuse_enter(
            ide, DR_STATUS_FAILED,
            "Cannot start the debugger: '" + p.output + ".elf' has not been built. Build the project first.");
    if (!p.simulator)
        return refuse_enter(
            ide, DR_STATUS_NO_TARGET,
            "Cannot start the debugger: the hardware target is not connected (no debug adapter found).");
    // As with a target: the image goes into flash unless the flash holds it
    // already, the flash is verified, the target is reset and halts at
    // main; each of these is reported before the entry completes.
    auto image = ide.build.image;
    uint64_t image_id = ide.build.image_id;
    auto regions = regions_of(p);
    auto finish = [&ide, image, image_id, regions, failure = ide.verify_failure, elf = p.output + ".elf"](Outbox& out) {
        if (failure) {
            out.Send(text_report_msg(DBG_VERIFY_CODE, DR_STATUS_VERIFY_FAILED, *failure));
            out.Send(text_report_msg(DBG_ENTER, DR_STATUS_VERIFY_FAILED,
                                     "Cannot start the debugger: the code in the target does not match '" + elf + "'"));
            return;
        }
        ide.flashed_image = image_id;
        out.Send(report_msg(DBG_VERIFY_CODE, DR_STATUS_SUCCESS));
        ide.debugger.Start(image, regions);
        uint64_t entry = image->entry >= 0 ? image->functions[size_t(image->entry)].address : 0;
        out.Send(report_msg(DBG_RESET, DR_STATUS_SUCCESS, bpreason(STOPREASON_UNDEFINED, entry)));
        ide.debugger.StopTarget(out, STOPREASON_UNDEFINED);
        out.Send(report_msg(DBG_ENTER, DR_STATUS_SUCCESS));
    };
    bool download = ide.flashed_image != image_id || ide.verify_failure;
    ide.job = std::make_unique<PacedJob>(r.code, ide.PaceMs(), finish);
    ide.job->Add(progress_msg(PRJ_PBAR_INIT, 0, "Load"));
    ide.job->Add(progress_msg(PRJ_PBAR_TEXT, 0, "Loading '" + p.output + ".elf'..."));
    if (download) {
        add_download_steps(*ide.job, ide.chaos.DownloadStep());
        ide.job->Add(report_msg(PRJ_FLASH_DOWNLOAD, DR_STATUS_SUCCESS));
    }
    ide.job->Add(progress_msg(PRJ_PBAR_TEXT, 0, "Verifying..."));
    ide.job->Add(progress_msg(PRJ_PBAR_STOP, 0, ""));
    return Answer::Ok();
}

Answer exit_debug(Ide& ide, const Request&) {
    if (ide.debugger.Running()) ide.debugger.StopTarget(ide.out, STOPREASON_HIT_ESC);
    ide.debugger.End();
    ide.out.Send(report_msg(DBG_EXIT, DR_STATUS_SUCCESS));
    return Answer::Ok();
}

Answer start(Ide& ide, const Request&) {
    ide.out.Send(report_msg(DBG_START_EXECUTION, DR_STATUS_SUCCESS));
    ide.debugger.Run(ide.out);
    return Answer::Ok();
}

Answer stop(Ide& ide, const Request&) {
    if (!ide.debugger.Running()) return Answer::Fail(DR_STATUS_TARGET_STOPPED, "The target is not running");
    // The stop report is also the command's completion.
    ide.debugger.StopTarget(ide.out, STOPREASON_HIT_ESC);
    return Answer::Ok();
}

Answer status(Ide& ide, const Request&) { return Answer::Ok(ByteWriter().U32(ide.debugger.Running() ? 1 : 0).Take()); }

// The report carries the new PC in a BPREASON; a stopped target halts at
// the entry point with a stop report, as hardware does after a reset.
Answer reset(Ide& ide, const Request&) {
    Debugger& d = ide.debugger;
    d.Reset();
    ide.out.Send(report_msg(DBG_RESET, DR_STATUS_SUCCESS, bpreason(STOPREASON_UNDEFINED, d.GetMachine().Pc())));
    if (!d.Running()) d.StopTarget(ide.out, STOPREASON_UNDEFINED);
    return Answer::Ok();
}

// A step needs a program that has not ended.
std::optional<Answer> cannot_step(Ide& ide) {
    if (ide.debugger.GetMachine().Halted())
        return Answer::Fail(DR_STATUS_FAILED, "The program has ended; reset the target");
    return std::nullopt;
}

Answer step_over(Ide& ide, const Request&) {
    if (auto no = cannot_step(ide)) return *no;
    ide.debugger.StepOver();
    return Answer::Ok();
}

Answer step_into(Ide& ide, const Request&) {
    if (auto no = cannot_step(ide)) return *no;
    ide.debugger.StepInto();
    return Answer::Ok();
}

Answer step_instruction(Ide& ide, const Request&) {
    if (auto no = cannot_step(ide)) return *no;
    ide.debugger.StepInstruction();
    return Answer::Ok();
}

Answer step_out(Ide& ide, const Request&) {
    if (auto no = cannot_step(ide)) return *no;
    if (!ide.debugger.StepOut())
        return Answer::Fail(DR_STATUS_FAILED, "The current function has no caller to return to");
    return Answer::Ok();
}

template <bool Sleep>
Answer sleep_wake(Ide& ide, const Request& r) {
    ide.debugger.SetSleeping(Sleep);
    ide.out.Send(report_msg(r.code, DR_STATUS_SUCCESS));
    return Answer::Ok();
}

// Cycles since reset and the time they take at the XTAL frequency.
Answer time_info(Ide& ide, const Request&) {
    uint64_t cycles = ide.debugger.GetMachine().Cycles();
    const VirtualRegister* xtal = ide.debugger.Vtrs().Find("XTAL");
    double hz = xtal ? xtal->value.AsDouble() : 0;
    double seconds = hz > 0 ? double(cycles) / hz : 0;
    uint64_t raw;
    std::memcpy(&raw, &seconds, sizeof raw);
    return Answer::Ok(ByteWriter().U64(cycles).U64(raw).Take());
}

// The simulator loads code straight into its memory, which the host cannot
// write: the loaded code always matches the image.
Answer verify(Ide& ide, const Request&) {
    ide.out.Send(report_msg(DBG_VERIFY_CODE, DR_STATUS_SUCCESS));
    return Answer::Ok();
}

Answer no_callbacks(Ide&, const Request&) {
    return Answer::Fail(DR_STATUS_NOT_SUPPORTED, "Debug callbacks are not available in the simulator");
}

constexpr unsigned kControl = kDebugging | kAwake;

constexpr std::array kCommands{
    CommandEntry{DBG_ENTER, 0, kProject | kNotDebugging | kIdle, enter},
    CommandEntry{DBG_EXIT, 0, kDebugging, exit_debug},
    CommandEntry{DBG_START_EXECUTION, 0, kControl | kStopped, start},
    CommandEntry{DBG_STOP_EXECUTION, 0, kControl, stop},
    CommandEntry{DBG_STATUS, 0, kDebugging, status},
    CommandEntry{DBG_RESET, 0, kControl, reset},
    CommandEntry{DBG_STEP_HLL, 0, kControl | kStopped, step_over},
    CommandEntry{DBG_STEP_INTO, 0, kControl | kStopped, step_into},
    CommandEntry{DBG_STEP_INSTRUCTION, 0, kControl | kStopped, step_instruction},
    CommandEntry{DBG_STEP_OUT, 0, kControl | kStopped, step_out},
    CommandEntry{DBG_WAKE, 44, kDebugging, sleep_wake<false>},
    CommandEntry{DBG_SLEEP, 0, kDebugging, sleep_wake<true>},
    CommandEntry{DBG_TIME_INFO, 0, kDebugging, time_info},
    CommandEntry{DBG_VERIFY_CODE, 0, kDebugging, verify},
    CommandEntry{DBG_SET_CALLBACK, 0, kDebugging, no_callbacks},
};

}  // namespace

std::span<const CommandEntry> run_commands() { return kCommands; }

}  // namespace rako::sim
