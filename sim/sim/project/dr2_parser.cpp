/*
 * Reads the text of a .dr2 project line by line into a Project. A header line selects the current
 * section, and the key = value lines after it go to what that section stands for: the project, the
 * newest target, the newest group or one listed file. The first bad line ends the parse with its
 * number. Once all lines have passed, a final step fills in defaults and checks the memory layout.
 */
#include "sim/project/dr2_parser.h"

#include <charconv>
#include <unordered_map>

#include "RAKO.h"
#include "sim/project/option_names.h"
#include "sim/text_file.h"

namespace rako::sim {

namespace {

// Takes decimal or 0x-prefixed hex, with blanks around it dropped. The prefix is removed by hand
// because from_chars does not accept one. "0x" alone stays decimal and fails at the x. out may
// already be written when the result is false, as with "12k", so callers must test the result
// first.
bool parse_number(std::string_view s, uint64_t& out) {
    s = trim(s);
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// "base, size" of a memory range; the range must not wrap.
bool parse_range(std::string_view s, MemoryRange& r) {
    size_t comma = s.find(',');
    if (comma == std::string_view::npos) return false;
    uint64_t base = 0, size = 0;
    if (!parse_number(s.substr(0, comma), base) || !parse_number(s.substr(comma + 1), size)) return false;
    // Unsigned addition wraps to a smaller sum: base 0xFFFFFFFFFFFFFFF0 with size 0x20 gives 0x10
    // and is refused. The overlap test relies on ends that do not wrap.
    if (size == 0 || base + size < base) return false;
    // Only base and size change; the range keeps its name, which Finish uses to tell ROM from RAM.
    r.base = base;
    r.size = size;
    return true;
}

class Parser {
  public:
    Parser(const std::filesystem::path& path) { project_.file = path; }

    bool Line(std::string_view raw, std::string& why) {
        std::string_view s = trim(raw);
        if (s.empty() || s[0] == ';' || s[0] == '#') return true;
        if (s.front() == '[') return Section(s, why);
        // The first '=' splits the line, so a value may contain further ones.
        size_t eq = s.find('=');
        if (eq == std::string_view::npos) return Fail(why, "expected key = value");
        return Entry(trim(s.substr(0, eq)), trim(s.substr(eq + 1)), why);
    }

    // To be called once, after the last line: it moves the project out of the parser.
    std::optional<Project> Finish(std::string& why) {
        if (!seen_project_) {
            why = "no [project] section: not a project file";
            return std::nullopt;
        }
        // The name must be settled before the output, which falls back on it: app.dr2 with neither
        // key gives "app" for both.
        if (project_.name.empty()) project_.name = project_.file.stem().string();
        if (project_.output.empty()) project_.output = project_.name;
        if (project_.targets.empty()) project_.targets.push_back({"Target 1", {}});
        if (Overlap(project_.rom, project_.ram)) {
            why = "rom and ram overlap";
            return std::nullopt;
        }
        for (const MemoryRange* r : {&project_.rom, &project_.ram}) {
            if (Overlap(*r, kPeripherals)) {
                why = r->name == "ROM" ? "rom overlaps the peripheral block" : "ram overlaps the peripheral block";
                return std::nullopt;
            }
        }
        return std::move(project_);
    }

  private:
    enum class In { Nothing, Project, Target, Group, File };
    using Index = std::unordered_map<std::string, size_t>;

    static bool Overlap(const MemoryRange& a, const MemoryRange& b) {
        // Ranges are half-open, so neighbours do not overlap: with a at 0 of size 0x1000 and b at
        // 0x1000, the second test is 0x1000 < 0x1000 and fails.
        return a.base < b.base + b.size && b.base < a.base + a.size;
    }

    static bool Fail(std::string& why, std::string_view text) {
        why = text;
        return false;
    }

    bool Section(std::string_view s, std::string& why) {
        if (s.back() != ']') return Fail(why, "section header without ']'");
        // A lone "[" has failed the test above, so there are two brackets to strip.
        s = trim(s.substr(1, s.size() - 2));
        size_t space = s.find(' ');
        std::string_view kind = s.substr(0, space);
        std::string name(space == std::string_view::npos ? std::string_view{} : trim(s.substr(space + 1)));
        // A [project] header may come again and just reopens the section. With a name after it, it
        // falls through to "unknown section".
        if (kind == "project" && name.empty()) {
            in_ = In::Project;
            seen_project_ = true;
            return true;
        }
        if (name.empty()) return Fail(why, "section needs a name");
        if (kind == "target") {
            // The index stored is the position the push below will fill, so the emplace must come
            // first; it detects the duplicate as well.
            if (!targets_.emplace(name, project_.targets.size()).second) return Fail(why, "target listed twice");
            project_.targets.push_back({name, {}});
            in_ = In::Target;
            return true;
        }
        if (kind == "group") {
            if (!groups_.emplace(name, project_.groups.size()).second) return Fail(why, "group listed twice");
            project_.groups.push_back({name, {}, {}});
            // files_ grows in step with the groups, so one index serves both.
            files_.emplace_back();
            group_ = project_.groups.size() - 1;
            in_ = In::Group;
            return true;
        }
        if (kind == "file") return FileSection(name, why);
        return Fail(why, "unknown section");
    }

    // [file GROUP | PATH] names a file listed earlier.
    bool FileSection(const std::string& name, std::string& why) {
        size_t bar = name.find('|');
        if (bar == std::string::npos) return Fail(why, "expected [file GROUP | PATH]");
        auto g = groups_.find(std::string(trim(std::string_view(name).substr(0, bar))));
        if (g == groups_.end()) return Fail(why, "no such group");
        const Index& files = files_[g->second];
        auto f = files.find(std::string(trim(std::string_view(name).substr(bar + 1))));
        if (f == files.end()) return Fail(why, "no such file in that group");
        // The pointer goes into a vector that later groups or files may reallocate. Adding either
        // takes a [group] header, which leaves the File state, and only a new [file] header enters
        // it again and sets the pointer afresh.
        file_ = &project_.groups[g->second].files[f->second];
        in_ = In::File;
        return true;
    }

    // Null for Nothing and Project; Entry has handled both before it dereferences the result.
    OptionValues* OptionsHere() {
        switch (in_) {
            case In::Target:
                return &project_.targets.back().options;
            case In::Group:
                return &project_.groups[group_].options;
            case In::File:
                return &file_->options;
            default:
                return nullptr;
        }
    }

    bool Entry(std::string_view key, std::string_view value, std::string& why) {
        if (in_ == In::Nothing) return Fail(why, "entry outside a section");
        if (in_ == In::Project) return ProjectEntry(key, value, why);
        // "file" and "exclude" have a meaning of their own only in their section; elsewhere they
        // are looked up as option names.
        if (in_ == In::Group && key == "file") {
            if (value.empty()) return Fail(why, "empty file name");
            Group& g = project_.groups[group_];
            if (!files_[group_].emplace(std::string(value), g.files.size()).second)
                return Fail(why, "file listed twice in the group");
            g.files.push_back({std::string(value), {}, false});
            return true;
        }
        if (in_ == In::File && key == "exclude") {
            if (value != "yes" && value != "no") return Fail(why, "exclude takes yes or no");
            file_->excluded = value == "yes";
            return true;
        }
        // The code is the key in the option map, so a repeated option overwrites the earlier
        // value.
        auto code = option_code(key);
        if (!code) return Fail(why, "unknown key");
        if (*code == OPT_MEMRANGES) return Fail(why, "memranges follows from rom and ram");
        (*OptionsHere())[*code] = std::string(value);
        return true;
    }

    bool ProjectEntry(std::string_view key, std::string_view value, std::string& why) {
        if (key == "name") {
            // An empty name is accepted here and replaced by the file's stem in Finish.
            project_.name = value;
        } else if (key == "output") {
            // The image name is shown in build output only; it never becomes a path.
            if (value.empty() || value.find_first_of("/\\") != std::string_view::npos)
                return Fail(why, "output is a plain name");
            project_.output = value;
        } else if (key == "debug") {
            if (value != "simulator" && value != "hardware") return Fail(why, "debug is simulator or hardware");
            project_.simulator = value == "simulator";
        } else if (key == "rom" || key == "ram") {
            if (!parse_range(value, key == "rom" ? project_.rom : project_.ram))
                return Fail(why, "expected BASE, SIZE");
        } else {
            return Fail(why, "unknown key");
        }
        return true;
    }

    Project project_;
    In in_ = In::Nothing;
    bool seen_project_ = false;
    // Always the newest group, since a group cannot be reopened.
    size_t group_ = 0;
    ProjectFile* file_ = nullptr;
    // Names seen so far, so that each line is checked in constant time.
    Index targets_, groups_;
    std::vector<Index> files_;  // per group
};

}  // namespace

std::optional<Project> parse_dr2(std::string_view text, const std::filesystem::path& path, std::string& error) {
    Parser p(path);
    size_t number = 0;
    for (std::string_view line : split_lines(text)) {
        ++number;
        std::string why;
        if (!p.Line(line, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
    }
    // Errors from here carry no line number, as they concern the project as a whole.
    return p.Finish(error);
}

Dr2Load load_dr2(const std::filesystem::path& path) {
    Dr2Load r;
    std::string why;
    auto text = read_text_file(path, why);
    if (!text) {
        // A missing file gets a status of its own, apart from one that exists but cannot be read.
        r.status = no_such_file(path) ? DR_STATUS_NOT_FOUND : DR_STATUS_FAILED;
    } else {
        r.project = parse_dr2(*text, path, why);
        if (!r.project) r.status = DR_STATUS_PARSE_ERROR;
    }
    // why holds the reason from whichever step failed, reading or parsing.
    if (!r.project) r.error = "Cannot load project '" + path.string() + "': " + why;
    return r;
}

}  // namespace rako::sim
