// The loaded project: targets, groups, files and their option items, the
// memory map of the device and the chosen debug target.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace rako::sim {

using OptionValues = std::map<uint32_t, std::string>;

struct ProjectFile {
    std::string name;  // as listed in the project, relative to the project's folder
    OptionValues options;
    bool excluded = false;  // listed but not built
};

struct Group {
    std::string name;
    std::vector<ProjectFile> files;
    OptionValues options;
};

struct Target {
    std::string name;
    OptionValues options;
};

struct MemoryRange {
    std::string name;
    uint64_t base = 0;
    uint64_t size = 0;
    bool writable = false;
};

// The device's fixed peripheral block; rom and ram must not overlap it.
inline const MemoryRange kPeripherals{"PERIPH", 0x40000000, 0x10000, true};

struct Project {
    std::filesystem::path file;  // the .dr2 file
    std::string name;
    std::string output;           // name of the image, without extension
    std::vector<Target> targets;  // the first is the active one
    std::vector<Group> groups;
    MemoryRange rom{"ROM", 0x00000000, 0x40000, false};
    MemoryRange ram{"RAM", 0x20000000, 0x8000, true};
    bool simulator = true;

    Target* FindTarget(const std::string& name);
    Group* FindGroup(const std::string& name);
    ProjectFile* FindFile(Group& g, const std::string& name);
    // Where a file listed in the project lies on disk.
    std::filesystem::path SourcePath(const ProjectFile& f) const;
    // The read-only "Defined Memory Ranges" text.
    std::string MemoryRangesText() const;
};

}  // namespace rako::sim
