// Project commands: load, build, flash.
#include "command_table.h"
#include "session_steps.h"

namespace rako::cli {

namespace {

// The project can be used without a test for empty, since the table below marks the operand as
// required.
void run_load(Session& s, const Invocation& inv) { load_project(s, inv.project); }

void check_build(const Invocation& inv) {
    // Without this check, the choice in run_build would take --clean and silently ignore
    // --rebuild.
    if (inv.Flag("--rebuild") && inv.Flag("--clean"))
        throw UsageError("build: --rebuild and --clean exclude each other");
}

void run_build(Session& s, const Invocation& inv) {
    // Loads only when a project is named and it isn't the session's current one, so script steps
    // that name the same project again don't reload it.
    if (!inv.project.empty() && s.project != inv.project) load_project(s, inv.project);
    BuildKind kind = inv.Flag("--clean")     ? BuildKind::Clean
                     : inv.Flag("--rebuild") ? BuildKind::Rebuild
                                             : BuildKind::Build;
    build(s, kind, inv.Text("--target"));
}

void run_flash(Session& s, const Invocation& inv) {
    // The --no-build path only makes sure that the named project is loaded; the other leaves
    // loading and building to prepare_project.
    if (inv.Flag("--no-build")) {
        if (!inv.project.empty() && s.project != inv.project) load_project(s, inv.project);
    } else {
        prepare_project(s, inv);
    }
    // The download's status is checked before the session changes or a result is printed, so
    // "downloaded" is not reported for a failed one.
    s.Check(with_progress(s, [&] { return RAKO_PRJ_FLASH_DOWNLOAD(s.Handle()); }), "downloading to flash");
    // After a download the session no longer counts as being in the debugger.
    s.debugging = false;
    s.Out().Result("flash", "flash: downloaded", {{"outcome", std::string("ok")}});
}

}  // namespace

const std::vector<CommandDef>& project_commands() {
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid. Entries are positional: the nullptr before the run function stands for a command
    // without a check of its own.
    static const std::vector<CommandDef> kTable = {
        {"load",
         "PROJECT",
         "load a project into the IDE (checks the .dr2 file)",
         ProjectOperand::Required,
         0,
         0,
         {},
         true,
         nullptr,
         run_load},
        {"build",
         "[PROJECT]",
         "build what changed, streaming the output; fails on errors and prints the error and warning counts",
         ProjectOperand::Optional,
         0,
         0,
         {{"--rebuild", OptionKind::Flag, nullptr, "build everything"},
          {"--clean", OptionKind::Flag, nullptr, "remove the objects and the image instead"},
          {"--target", OptionKind::Text, "NAME",
           "fail unless the IDE builds this target (the project's first, which DRWIRE cannot change)"}},
         true,
         check_build,
         run_build},
        {"flash",
         "[PROJECT]",
         "build what changed, then download the image to the target's flash",
         ProjectOperand::Optional,
         0,
         0,
         {{"--no-build", OptionKind::Flag, nullptr, "download the image the IDE has, without building"}},
         true,
         nullptr,
         run_flash},
    };
    return kTable;
}

}  // namespace rako::cli
