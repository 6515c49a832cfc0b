#include "sim/project/project.h"

#include <cstdio>

namespace rako::sim {

namespace {
template <class T>
T* find_named(std::vector<T>& items, const std::string& name) {
    for (auto& i : items) {
        if (i.name == name) return &i;
    }
    return nullptr;
}
}  // namespace

Target* Project::FindTarget(const std::string& n) { return find_named(targets, n); }
Group* Project::FindGroup(const std::string& n) { return find_named(groups, n); }
ProjectFile* Project::FindFile(Group& g, const std::string& n) { return find_named(g.files, n); }

std::filesystem::path Project::SourcePath(const ProjectFile& f) const {
    std::filesystem::path p(f.name);
    return p.is_absolute() ? p : file.parent_path() / p;
}

std::string Project::MemoryRangesText() const {
    char text[160];
    std::snprintf(text, sizeof text, "%s(0x%08llX,0x%llX) %s(0x%08llX,0x%llX)", rom.name.c_str(),
                  (unsigned long long)rom.base, (unsigned long long)rom.size, ram.name.c_str(),
                  (unsigned long long)ram.base, (unsigned long long)ram.size);
    return text;
}

}  // namespace rako::sim
