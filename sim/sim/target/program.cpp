#include "sim/target/program.h"

namespace rako::sim {

const Function* Program::FindFunction(const std::string& name) const {
    for (const auto& f : functions) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

const Variable* Program::FindVariable(const std::string& name) const {
    for (const auto& v : variables) {
        if (v.name == name) return &v;
    }
    return nullptr;
}

int Program::LineAt(uint64_t address) const {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (address >= lines[i].address && address < lines[i].address + lines[i].size) return int(i);
    }
    return -1;
}

int Program::LineOf(const std::string& file, uint32_t number) const {
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& name = files[lines[i].file];
        bool same = name == file ||
                    (name.size() > file.size() && name.compare(name.size() - file.size(), file.size(), file) == 0 &&
                     (name[name.size() - file.size() - 1] == '/' || name[name.size() - file.size() - 1] == '\\'));
        if (same && lines[i].number == number) return int(i);
    }
    return -1;
}

}  // namespace rako::sim
