/*
 * Works through a project one step per Next() call: a heading, then one source at a time through
 * Compile(), then Finish() for the link and the summary. Compile() gathers the defines and include
 * folders of the three option levels, preprocesses and parses the source, and hashes what the
 * result depends on to tell whether the object of an earlier build still holds. Counters, new
 * state and parsed units collect in the Build object between calls, and Finish() reads them, so it
 * must come after the last source.
 */
#include "sim/build/builder.h"

#include <cstdio>
#include <functional>
#include <set>

#include "RAKO.h"
#include "sim/target/source_unit.h"
#include "sim/text_file.h"

namespace rako::sim {

namespace {

std::string option(const OptionValues& o, uint32_t code) {
    auto it = o.find(code);
    return it == o.end() ? std::string() : it->second;
}

// Target, group and file levels, in that order.
std::vector<const OptionValues*> levels(const Project& p, const Group& g, const ProjectFile& f) {
    // The pointers reach into p, g and f, which must outlive the result. The project needs at
    // least one target, since front() of an empty vector is undefined.
    return {&p.targets.front().options, &g.options, &f.options};
}

Defines defines_for(const Project& p, const Group& g, const ProjectFile& f, Language lang) {
    Defines d;
    uint32_t def = lang == Language::C ? OPT_CDEF : OPT_ADEF;
    uint32_t undef = lang == Language::C ? OPT_CUNDEF : OPT_AUNDEF;
    // Each level adds its names and then removes its undefines, so a later level has the last
    // word: with DEBUG defined by the target and undefined by one file, that file is built without
    // it while the other sources keep it. Within one level the undefine wins.
    for (const auto* o : levels(p, g, f)) {
        add_defines(d, option(*o, def));
        remove_defines(d, option(*o, undef));
    }
    return d;
}

std::vector<std::filesystem::path> include_dirs_for(const Project& p, const Group& g, const ProjectFile& f,
                                                    Language lang) {
    std::vector<std::filesystem::path> dirs;
    uint32_t code = lang == Language::C ? OPT_CINCL : OPT_AINCL;
    // The preprocessor takes the first folder that holds a header, so the target's folders win
    // over those of a group or file. Only ';' separates items, which lets a folder name contain
    // spaces.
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

// Everything the object of a source depends on.
size_t hash_of(const std::string& text, const Defines& d, const std::vector<std::filesystem::path>& dirs,
               size_t headers_hash) {
    // std::hash promises equal results only within one run of the program, so these values must
    // not be kept beyond it. The defines come from a sorted map, so the order they were listed in
    // has no effect; the order of the folders does.
    std::string key = text;
    for (const auto& [k, v] : d) key += "\n#" + k + "=" + v;
    for (const auto& dir : dirs) key += "\n<" + dir.string();
    key += "\n" + std::to_string(headers_hash);
    return std::hash<std::string>{}(key);
}

std::string summary(const Project& p, int errors, int warnings) {
    return "\"" + p.output + ".elf\" - " + std::to_string(errors) + " Error(s), " + std::to_string(warnings) +
           " Warning(s).";
}

std::string compiling_line(Language lang, const ProjectFile& f) {
    return std::string(lang == Language::C ? "compiling " : "assembling ") +
           std::filesystem::path(f.name).filename().string() + "...";
}

}  // namespace

Build::Build(Project project, BuildState before, BuildKind kind)
    : project_(std::move(project)), before_(std::move(before)), kind_(kind) {
    // Only the number is carried over. The objects start empty and come back source by source, so
    // one dropped from the project leaves no object behind.
    after_.image_id = before_.image_id;
}

bool Build::Next(std::vector<std::string>& lines) {
    if (ended_) return false;
    const std::string& target = project_.targets.front().name;
    if (kind_ == BuildKind::Clean) {
        lines = {"Cleaning target '" + target + "'...", "deleting objects and image of '" + target + "'...",
                 "Clean finished."};
        code_ = BUILD_COMPLETE_CLEANED;
        ended_ = true;
        return true;
    }
    if (!started_) {
        started_ = true;
        lines.push_back((kind_ == BuildKind::Rebuild ? "Rebuild target '" : "Build target '") + target + "'");
        return true;
    }
    // One source per call.
    while (group_ < project_.groups.size()) {
        const Group& g = project_.groups[group_];
        if (file_ >= g.files.size()) {
            ++group_;
            file_ = 0;
            continue;
        }
        // file_ moves on before the work, so the next call resumes behind this source. An
        // unchanged source adds no lines, yet the call still returns true.
        const ProjectFile& f = g.files[file_++];
        if (f.excluded) continue;
        Compile(g, f, lines);
        return true;
    }
    Finish(lines);
    ended_ = true;
    return true;
}

void Build::Compile(const Group& g, const ProjectFile& f, std::vector<std::string>& lines) {
    const Project& p = project_;
    Language lang = language_of(f.name);
    std::string why;
    auto text = read_text_file(p.SourcePath(f), why);
    if (!text) {
        lines.push_back(compiling_line(lang, f));
        lines.push_back(f.name + ": error: cannot open source file: " + why);
        ++errors_;
        return;
    }
    Defines defines = defines_for(p, g, f, lang);
    auto dirs = include_dirs_for(p, g, f, lang);
    // Must be taken before the text is moved into the preprocessor's input below.
    size_t text_hash = std::hash<std::string>{}(*text);
    // Unchanged sources are preprocessed too: which headers were read is known only afterwards,
    // and the linker needs the parsed unit of each source.
    Preprocessed pre = preprocess({f.name, p.SourcePath(f), std::move(*text), lang}, defines, dirs, budget_);
    size_t hash = hash_of(std::to_string(text_hash), defines, dirs, pre.headers_hash);
    auto old = before_.objects.find(f.name);
    // Without an image everything is compiled, so a build that follows a failed link does not rely
    // on unchanged objects.
    bool compile = kind_ == BuildKind::Rebuild || old == before_.objects.end() || old->second != hash || !before_.image;
    SourceUnit unit = lang == Language::C ? parse_c(pre.lines, pre.function_macros) : parse_assembler(pre.lines);
    bool failed = false;
    if (compile) {
        compiled_any_ = true;
        lines.push_back(compiling_line(lang, f));
        for (const auto& d : pre.diagnostics) {
            lines.push_back(d.Format());
            (d.error ? errors_ : warnings_)++;
            failed = failed || d.error;
        }
        if (pre.hidden_warnings > 0) {
            lines.push_back(f.name + ": warning: " + std::to_string(pre.hidden_warnings) +
                            " more warning(s) not shown");
            warnings_ += int(pre.hidden_warnings);
        }
        // The errors of one source stop at the compiler's limit.
        int source_errors = 0;
        for (const auto& d : pre.diagnostics) source_errors += d.error;
        // Preprocessor errors use up the same allowance: after 48 of them, only two of the
        // parser's are listed.
        for (size_t i = 0; source_errors < kMaxErrors && i < unit.errors.size(); ++i, ++source_errors) {
            lines.push_back(Diagnostic{true, f.name, unit.errors[i].line, unit.errors[i].text}.Format());
            ++errors_;
            failed = true;
        }
    }
    // A failed source gets no object, so the next build finds no old hash and compiles it again.
    if (!failed) after_.objects[f.name] = hash;
    inputs_.push_back({f.name, std::move(unit)});
}

void Build::Finish(std::vector<std::string>& lines) {
    const std::string& target = project_.targets.front().name;
    // The image stays only if it was linked from exactly these objects.
    bool same_files = after_.objects.size() == before_.objects.size();
    // Equal counts and every new name among the old ones make the two sets equal. Without this,
    // swapping or removing a source could pass as up to date.
    for (const auto& [name, hash] : after_.objects) same_files = same_files && before_.objects.count(name);
    if (errors_ == 0 && !compiled_any_ && before_.image && same_files) {
        lines.push_back("'" + target + "' is up to date.");
        code_ = BUILD_COMPLETE_OK;
        after_.image = before_.image;
        return;
    }
    if (errors_ == 0) {
        lines.push_back("linking...");
        LinkResult linked = link_program(std::move(inputs_), project_.rom, project_.ram);
        for (const auto& e : linked.errors) lines.push_back(e);
        errors_ += int(linked.errors.size());
        if (linked.program) {
            const Program& prog = *linked.program;
            char size_line[160];
            std::snprintf(size_line, sizeof size_line, "Program Size: Code=%llu RO-data=%llu RW-data=%llu ZI-data=%llu",
                          (unsigned long long)prog.code_size, (unsigned long long)prog.ro_size,
                          (unsigned long long)prog.rw_size, (unsigned long long)prog.zi_size);
            lines.push_back(size_line);
            after_.image = std::make_shared<const Program>(std::move(*linked.program));
            after_.image_id = before_.image_id + 1;
        }
    }
    lines.push_back(summary(project_, errors_, warnings_));
    if (errors_ > 0) {
        lines.push_back("Target not created.");
        code_ = BUILD_COMPLETE_ERRORS;
    } else {
        code_ = warnings_ > 0 ? BUILD_COMPLETE_WARNINGS : BUILD_COMPLETE_OK;
    }
}

}  // namespace rako::sim
