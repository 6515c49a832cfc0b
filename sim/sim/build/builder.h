// Builds, rebuilds and cleans a project: decides what output a real build
// would print, its completion code and the image it leaves. A build runs a
// source at a time and holds no more output than one source gives.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim/build/preprocessor.h"
#include "sim/project/project.h"
#include "sim/target/linker.h"
#include "sim/target/program.h"

namespace rako::sim {

enum class BuildKind { Build, Rebuild, Clean };

// What earlier builds left: one object per compiled file and the image.
struct BuildState {
    // file as listed -> hash of what was compiled: its text, the headers it
    // read, its defines and include folders
    std::map<std::string, size_t> objects;
    std::shared_ptr<const Program> image;
    uint64_t image_id = 0;  // grows with every new image
};

class Build {
  public:
    Build(Project project, BuildState before, BuildKind kind);

    // The next lines of output; false once the build has ended (Code() and
    // After() then hold its outcome).
    bool Next(std::vector<std::string>& lines);
    uint32_t Code() const { return code_; }  // PRJ_BUILD_COMPLETE code
    const BuildState& After() const { return after_; }
    // Makes a Next() running on another thread return soon; the build is
    // dropped then, its outcome is of no use.
    void Stop() { budget_.stopped = true; }

  private:
    void Compile(const Group& g, const ProjectFile& f, std::vector<std::string>& lines);
    void Finish(std::vector<std::string>& lines);

    Project project_;
    BuildState before_;
    BuildKind kind_;
    BuildState after_;
    BuildBudget budget_;
    bool started_ = false, ended_ = false;
    size_t group_ = 0, file_ = 0;
    int errors_ = 0, warnings_ = 0;
    bool compiled_any_ = false;
    std::vector<LinkInput> inputs_;
    uint32_t code_ = 0;
};

}  // namespace rako::sim
