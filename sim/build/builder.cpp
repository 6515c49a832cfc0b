/*
 * Works out the whole result of a build in advance, as log lines, a completion code and the state
 * to keep, without changing the state passed in. Each file that is not excluded is read, hashed
 * together with its defines, and preprocessed and parsed for the linker; the hash from the
 * previous state decides whether it is shown as compiled. Linking happens only when no file had an
 * error, and a new image is stored only when the linker returns a program.
 */
#include "build/builder.h"

#include <cstdio>
#include <functional>

#include "RAKO.h"
#include "build/preprocessor.h"
#include "target/linker.h"
#include "text_file.h"

namespace rako::sim {

namespace {

std::string option(const OptionValues& o, uint32_t code) {
    auto it = o.find(code);
    return it == o.end() ? std::string() : it->second;
}

// Target, group and file levels, in that order.
std::vector<const OptionValues*> levels(const Project& p, const Group& g, const ProjectFile& f) {
    // The pointers refer into the arguments, which must outlive the result. The project needs at
    // least one target; the first is the one used.
    return {&p.targets.front().options, &g.options, &f.options};
}

// Walks from target to file, adding and then removing at each level, so a lower level can override
// or drop what a higher one set. With "A=1 B" defined at the target and B undefined at the file,
// only A=1 remains.
Defines defines_for(const Project& p, const Group& g, const ProjectFile& f, Language lang) {
    Defines d;
    uint32_t def = lang == Language::C ? OPT_CDEF : OPT_ADEF;
    uint32_t undef = lang == Language::C ? OPT_CUNDEF : OPT_AUNDEF;
    for (const auto* o : levels(p, g, f)) {
        add_defines(d, option(*o, def));
        remove_defines(d, option(*o, undef));
    }
    return d;
}

// Collects the directories in search order, target level first. A list such as "inc; ;src" yields
// inc and src, as blank items are skipped. Relative items are resolved against the project file's
// directory; an absolute one replaces it.
std::vector<std::filesystem::path> include_dirs_for(const Project& p, const Group& g, const ProjectFile& f, Language lang) {
    std::vector<std::filesystem::path> dirs;
    uint32_t code = lang == Language::C ? OPT_CINCL : OPT_AINCL;
    for (const auto* o : levels(p, g, f)) {
        std::string list = option(*o, code);
        size_t i = 0;
        while (i < list.size()) {
            size_t e = list.find(';', i);
            if (e == std::string::npos) e = list.size();
            std::string_view item = trim(std::string_view(list).substr(i, e - i));
            if (!item.empty()) dirs.push_back(p.file.parent_path() / std::filesystem::path(std::string(item)));
            i = e + 1;
        }
    }
    return dirs;
}

// Defines are part of the key, so changing an option recompiles a file whose text is unchanged.
// The text "int x;" with A=1 is hashed as that text followed by a new line "#A=1".
size_t hash_of(const std::string& text, const Defines& d) {
    std::string key = text;
    for (const auto& [k, v] : d) key += "\n#" + k + "=" + v;
    return std::hash<std::string>{}(key);
}

std::string summary(const Project& p, int errors, int warnings) {
    return "\"" + p.output + ".elf\" - " + std::to_string(errors) + " Error(s), " + std::to_string(warnings) + " Warning(s).";
}

// Leaves the objects and image in the after state empty, so the next build compiles each file
// again.
BuildPlan plan_clean(const Project& p) {
    BuildPlan plan;
    const std::string& t = p.targets.front().name;
    plan.lines = {"Cleaning target '" + t + "'...", "deleting objects and image of '" + t + "'...", "Clean finished."};
    plan.code = BUILD_COMPLETE_CLEANED;
    return plan;
}

}  // namespace

BuildPlan plan_build(const Project& p, const BuildState& before, BuildKind kind) {
    if (kind == BuildKind::Clean) return plan_clean(p);
    BuildPlan plan;
    // Carried over so that a build without a new image keeps the number; a successful link adds
    // one.
    plan.after.image_id = before.image_id;
    const std::string& target = p.targets.front().name;
    plan.lines.push_back((kind == BuildKind::Rebuild ? "Rebuild target '" : "Build target '") + target + "'");
    int errors = 0, warnings = 0;
    bool compiled_any = false;
    std::vector<LinkInput> inputs;
    for (const auto& g : p.groups) {
        for (const auto& f : g.files) {
            if (f.excluded) continue;
            Language lang = language_of(f.name);
            std::string why;
            auto text = read_text_file(p.source_path(f), why);
            std::string shown = std::filesystem::path(f.name).filename().string();
            // An unreadable file yields no object and no link input, but the loop goes on so that
            // the errors of the remaining files are reported too.
            if (!text) {
                plan.lines.push_back(std::string(lang == Language::C ? "compiling " : "assembling ") + shown + "...");
                plan.lines.push_back(f.name + ": error: cannot open source file: " + why);
                ++errors;
                continue;
            }
            Defines defines = defines_for(p, g, f, lang);
            // Must be taken before the text is moved into preprocess below.
            size_t hash = hash_of(*text, defines);
            auto old = before.objects.find(f.name);
            // A missing image forces compilation even when the hashes match. As a failed build
            // stores no image, the build after it compiles everything again.
            bool compile = kind == BuildKind::Rebuild || old == before.objects.end() || old->second != hash || !before.image;
            // Runs for unchanged files as well, because the linker needs the parsed lines of all
            // files. Their diagnostics are not repeated in the log.
            Preprocessed pre = preprocess({f.name, p.source_path(f), std::move(*text), lang}, defines, include_dirs_for(p, g, f, lang));
            bool failed = false;
            if (compile) {
                compiled_any = true;
                plan.lines.push_back(std::string(lang == Language::C ? "compiling " : "assembling ") + shown + "...");
                for (const auto& d : pre.diagnostics) {
                    plan.lines.push_back(d.format());
                    (d.error ? errors : warnings)++;
                    failed = failed || d.error;
                }
            }
            if (!failed) plan.after.objects[f.name] = hash;
            inputs.push_back({f.name, lang == Language::C ? parse_c(pre.lines) : parse_assembler(pre.lines)});
        }
    }
    // Keeps the old image and its id, and returns before the linking and summary lines.
    if (errors == 0 && !compiled_any && before.image) {
        plan.lines.push_back("'" + target + "' is up to date.");
        plan.code = BUILD_COMPLETE_OK;
        plan.after.image = before.image;
        return plan;
    }
    if (errors == 0) {
        plan.lines.push_back("linking...");
        LinkResult linked = link_program(std::move(inputs), p.rom, p.ram);
        for (const auto& e : linked.errors) plan.lines.push_back(e);
        errors += int(linked.errors.size());
        if (linked.program) {
            // Refers into linked.program, so the sizes must be printed before the program is moved
            // into the shared image.
            const Program& prog = *linked.program;
            char size_line[128];
            std::snprintf(size_line, sizeof size_line, "Program Size: Code=%u RO-data=%u RW-data=%u ZI-data=%u",
                          prog.code_size, prog.ro_size, prog.rw_size, prog.zi_size);
            plan.lines.push_back(size_line);
            plan.after.image = std::make_shared<const Program>(std::move(*linked.program));
            plan.after.image_id = before.image_id + 1;
        }
    }
    plan.lines.push_back(summary(p, errors, warnings));
    if (errors > 0) {
        plan.lines.push_back("Target not created.");
        plan.code = BUILD_COMPLETE_ERRORS;
    } else {
        plan.code = warnings > 0 ? BUILD_COMPLETE_WARNINGS : BUILD_COMPLETE_OK;
    }
    return plan;
}

}  // namespace rako::sim
