// Loading and closing projects, groups and files, option items, the debug
// target and the count of active files.
#include <array>
#include <filesystem>

#include "RAKO.h"
#include "sim/ide.h"
#include "sim/project/dr2_parser.h"
#include "sim/project/option_names.h"
#include "sim/session/command.h"
#include "sim/session/request.h"

namespace rako::sim {

namespace {

// Loads, edits and describes the project held in ide.project. Handlers dereference that optional
// without testing it, so their table entries must keep kProject; load and progress do without it
// because they do not read the project. Group, file and option requests first resolve names to
// places inside the project and then read or change them there. Refusals come back in the Answer,
// except that the outcome of loading a named file is sent as a PRJ_LOAD report.
constexpr uint32_t kPrjdataHeader = 8;
// The option number and four offsets of 4 bytes each: target, group, file and value.
constexpr uint32_t kTrnoptHeader = 20;

Answer load(Ide& ide, const Request& r) {
    std::string path(r.data.Text(kPrjdataHeader));
    if (path.empty()) return Answer::Fail(DR_STATUS_INVALID_NAME, "No project file named");
    Dr2Load loaded = load_dr2(path);
    // The open project is replaced only after the new one has loaded, so a failed load leaves it
    // as it was. The Answer is Ok either way; the report tells the outcome.
    if (loaded.project) {
        ide.SetProject(std::move(loaded.project));
        ide.out.Send(report_msg(PRJ_LOAD, DR_STATUS_SUCCESS));
    } else {
        ide.out.Send(text_report_msg(PRJ_LOAD, loaded.status, loaded.error));
    }
    return Answer::Ok();
}

Answer close(Ide& ide, const Request&) {
    ide.SetProject(std::nullopt);
    return Answer::Ok();
}

// Null when there is no such group, so callers test it before use.
Group* group_named(Ide& ide, const std::string& name) { return ide.project->FindGroup(name); }

Answer add_group(Ide& ide, const Request& r) {
    auto names = prjdata_names(r.data);
    if (names.empty()) return Answer::Fail(DR_STATUS_INVALID_NAME, "No group name given");
    // Refusing duplicates keeps names unique among added groups, which matters because groups are
    // addressed by name alone.
    if (group_named(ide, names[0])) return Answer::Fail(DR_STATUS_ALREADY_PRESENT, "Group '" + names[0] + "' exists");
    // The group starts without files and without option values.
    ide.project->groups.push_back({names[0], {}, {}});
    return Answer::Ok();
}

Answer del_group(Ide& ide, const Request& r) {
    auto names = prjdata_names(r.data);
    if (names.empty()) return Answer::Fail(DR_STATUS_INVALID_NAME, "No group name given");
    auto& groups = ide.project->groups;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        if (it->name == names[0]) {
            // erase invalidates the iterator, so the function must return here and not go on with
            // the loop.
            groups.erase(it);
            return Answer::Ok();
        }
    }
    return Answer::Fail(DR_STATUS_NOT_FOUND, "No group '" + names[0] + "'");
}

// The group and file of a PRJ_ADD_FILE / PRJ_DEL_FILE request.
struct FileRef {
    // Valid only while refused is empty; with a refusal it may be null. Callers check refused
    // before they use the group.
    Group* group = nullptr;
    std::string file;
    std::optional<Answer> refused;
};

FileRef file_request(Ide& ide, const Request& r) {
    FileRef f;
    auto names = prjdata_names(r.data);
    // The first name is the group and the second the file; further names are ignored.
    if (names.size() < 2) {
        f.refused = Answer::Fail(DR_STATUS_INVALID_NAME, "Expected a group name and a file name");
        return f;
    }
    f.group = group_named(ide, names[0]);
    if (!f.group) f.refused = Answer::Fail(DR_STATUS_NOT_FOUND, "No group '" + names[0] + "'");
    f.file = names[1];
    return f;
}

Answer add_file(Ide& ide, const Request& r) {
    FileRef f = file_request(ide, r);
    if (f.refused) return *f.refused;
    // Only the named group is searched, so the same file name may appear in several groups.
    if (ide.project->FindFile(*f.group, f.file))
        return Answer::Fail(DR_STATUS_ALREADY_PRESENT,
                            "File '" + f.file + "' is already in group '" + f.group->name + "'");
    // A new file has no option values and is not excluded, so active_files counts it at once.
    f.group->files.push_back({f.file, {}, false});
    return Answer::Ok();
}

Answer del_file(Ide& ide, const Request& r) {
    FileRef f = file_request(ide, r);
    if (f.refused) return *f.refused;
    auto& files = f.group->files;
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it->name == f.file) {
            files.erase(it);
            return Answer::Ok();
        }
    }
    return Answer::Fail(DR_STATUS_NOT_FOUND, "No file '" + f.file + "' in group '" + f.group->name + "'");
}

Answer get_debug_target(Ide& ide, const Request&) {
    return Answer::Ok(ByteWriter().U32(ide.project->simulator ? 1 : 0).Zeros(40).Take());
}

Answer set_debug_target(Ide& ide, const Request& r) {
    // Only bit 0 matters: 3 selects the simulator, 2 does not. With it off, a flash download
    // reports that no debug adapter is connected.
    ide.project->simulator = (r.data.U32(0) & 1) != 0;
    return Answer::Ok();
}

// The option values a TRNOPT addresses: target, group or file level.
struct OptionPlace {
    // Points into the project itself, so set_option changes the project by writing through it. Use
    // it only when refused is empty, and not after groups or files were added or removed.
    OptionValues* values = nullptr;
    std::optional<Answer> refused;
};

// Goes from target to group to file, and each level found replaces the place before it, so the
// most specific one wins. The target must be named and exist even for a group or file, though it
// does not choose between values there: a group or file has a single set of options.
OptionPlace option_place(Project& p, const OptionRequest& o) {
    OptionPlace place;
    if (!option_exists(o.option)) {
        place.refused = Answer::Fail(DR_STATUS_OUT_OF_RANGE, "Unknown option item " + std::to_string(o.option));
        return place;
    }
    Target* t = o.target ? p.FindTarget(*o.target) : nullptr;
    if (!t) {
        place.refused = Answer::Fail(DR_STATUS_NOT_FOUND, "No target '" + o.target.value_or("") + "'");
        return place;
    }
    place.values = &t->options;
    if (!o.group) {
        // values already points at the target's options here, which is why callers have to look at
        // refused first.
        if (o.file) place.refused = Answer::Fail(DR_STATUS_INVALID_NAME, "A file needs its group");
        return place;
    }
    Group* g = p.FindGroup(*o.group);
    if (!g) {
        place.refused = Answer::Fail(DR_STATUS_NOT_FOUND, "No group '" + *o.group + "'");
        return place;
    }
    place.values = &g->options;
    if (o.file) {
        ProjectFile* f = p.FindFile(*g, *o.file);
        if (!f) {
            place.refused = Answer::Fail(DR_STATUS_NOT_FOUND, "No file '" + *o.file + "' in group '" + *o.group + "'");
            return place;
        }
        place.values = &f->options;
    }
    return place;
}

Answer get_option(Ide& ide, const Request& r) {
    auto o = parse_trnopt(r.data);
    if (!o) return Answer::Fail(DR_STATUS_FAILED, "Option request with an offset outside the record");
    OptionPlace place = option_place(*ide.project, *o);
    if (place.refused) return *place.refused;
    // Stays empty when the option was never set at this place. The host then gets an empty string,
    // not a failure.
    std::string value;
    // The memory ranges are put together from the project rather than looked up among the option
    // values, yet the request must still name a valid place.
    if (o->option == OPT_MEMRANGES) {
        value = ide.project->MemoryRangesText();
    } else if (auto it = place.values->find(o->option); it != place.values->end()) {
        value = it->second;
    }
    // The answer repeats the names and adds the value behind them.
    ByteWriter buffer;
    // Byte 0 is taken so that no name can start there, which lets offset 0 mean absent. With
    // target "T1", no group and no file, the target is at 1, its text and NUL fill bytes 1 to 3
    // and the value starts at 4: the offsets are 1, 0, 0, 4.
    buffer.Zeros(1);
    uint32_t offsets[4] = {};
    const std::optional<std::string>* names[] = {&o->target, &o->group, &o->file};
    for (int i = 0; i < 3; ++i) {
        if (!*names[i]) continue;
        offsets[i] = uint32_t(buffer.Size());
        buffer.Cstr(**names[i]);
    }
    // The value is cut to what the answer still holds.
    size_t room = kPayloadRoom - kTrnoptHeader;
    // Without this check the unsigned subtraction below would wrap for long names and allow a
    // value of almost any length.
    if (buffer.Size() >= room)
        return Answer::Fail(DR_STATUS_OUT_OF_RANGE, "The names leave no room for the option's value");
    offsets[3] = uint32_t(buffer.Size());
    buffer.Cstr(fit_text(value, room - buffer.Size()));
    Bytes b = buffer.Take();
    ByteWriter w;
    // The offsets count from the start of the buffer, which follows the 20-byte header, not from
    // the start of the answer.
    w.U32(o->option).U32(offsets[0]).U32(offsets[1]).U32(offsets[2]).U32(offsets[3]).Raw(b.data(), b.size());
    return Answer::Ok(w.Take());
}

Answer set_option(Ide& ide, const Request& r) {
    auto o = parse_trnopt(r.data);
    if (!o) return Answer::Fail(DR_STATUS_FAILED, "Option request with an offset outside the record");
    if (!o->item) return Answer::Fail(DR_STATUS_FAILED, "No option string given");
    OptionPlace place = option_place(*ide.project, *o);
    if (place.refused) return *place.refused;
    // Checked after the place, so an unknown target or group is reported before the write
    // protection.
    if (o->option == OPT_MEMRANGES)
        return Answer::Fail(DR_STATUS_WRITE_PROTECTED, "Defined Memory Ranges are read-only");
    (*place.values)[o->option] = *o->item;
    return Answer::Ok();
}

Answer active_files(Ide& ide, const Request&) {
    uint32_t n = 0;
    for (const auto& g : ide.project->groups) {
        // Counts over all groups, so a file name present in two groups counts twice.
        for (const auto& f : g.files) n += f.excluded ? 0 : 1;
    }
    return Answer::Ok(ByteWriter().U32(n).Take());
}

// The host drives the progress bar: step (0 init, 1 text, 2 set, 3 stop),
// value, then a NUL-terminated text. The step comes back as a report.
Answer progress(Ide& ide, const Request& r) {
    static constexpr uint32_t kKinds[] = {PRJ_PBAR_INIT, PRJ_PBAR_TEXT, PRJ_PBAR_SET, PRJ_PBAR_STOP};
    uint32_t step = r.data.U32(0);
    // step indexes kKinds, so it must be below 4 before the lookup.
    if (step >= 4) return Answer::Fail(DR_STATUS_OUT_OF_RANGE, "Progress step " + std::to_string(step) + " unknown");
    ide.out.Send(progress_msg(kKinds[step], r.data.U32(4), r.data.Text(8)));
    return Answer::Ok();
}

Answer flash_erase(Ide& ide, const Request&) {
    // Replaces the id that a successful flash download recorded; the built image in ide.build
    // stays.
    ide.flashed_image = 0;
    return Answer::Ok();
}

// For commands that change the project or the flash. Pure queries ask for kProject alone, so they
// also work during a build or a debug session.
constexpr unsigned kEdit = kProject | kNotDebugging | kIdle;

// The + 1 in the sizes stands for at least one byte of text behind the fixed header, 9 bytes for a
// group name.
constexpr std::array kCommands{
    CommandEntry{PRJ_LOAD, kPrjdataHeader + 1, kNotDebugging | kIdle, load},
    CommandEntry{PRJ_CLOSE, 0, kEdit, close},
    CommandEntry{PRJ_ADD_GROUP, kPrjdataHeader + 1, kEdit, add_group},
    CommandEntry{PRJ_DEL_GROUP, kPrjdataHeader + 1, kEdit, del_group},
    CommandEntry{PRJ_ADD_FILE, kPrjdataHeader + 1, kEdit, add_file},
    CommandEntry{PRJ_DEL_FILE, kPrjdataHeader + 1, kEdit, del_file},
    CommandEntry{PRJ_GET_DEBUG_TARGET, 0, kProject, get_debug_target},
    CommandEntry{PRJ_SET_DEBUG_TARGET, 4, kEdit, set_debug_target},
    CommandEntry{PRJ_GET_OPTITEM, kTrnoptHeader + 1, kProject, get_option},
    CommandEntry{PRJ_SET_OPTITEM, kTrnoptHeader + 1, kEdit, set_option},
    CommandEntry{PRJ_ACTIVE_FILES, 0, kProject, active_files},
    CommandEntry{PRJ_CMD_PROGRESS, 8, kNothing, progress},
    CommandEntry{PRJ_FLASH_ERASE, 0, kEdit, flash_erase},
};

}  // namespace

std::span<const CommandEntry> project_commands() { return kCommands; }

}  // namespace rako::sim
