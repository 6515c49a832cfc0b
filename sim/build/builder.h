// Builds, rebuilds and cleans a project: decides what output a real build
// would print, its completion code and the image it leaves.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "project/project.h"
#include "target/program.h"

namespace rako::sim {

enum class BuildKind { Build, Rebuild, Clean };

// What earlier builds left: one object per compiled file and the image.
struct BuildState {
    std::map<std::string, size_t> objects;  // file as listed -> hash of what was compiled
    std::shared_ptr<const Program> image;
    uint64_t image_id = 0;                  // grows with every new image
};

struct BuildPlan {
    std::vector<std::string> lines;
    uint32_t code = 0;  // PRJ_BUILD_COMPLETE code
    BuildState after;   // state once the build has run to its end
};

BuildPlan plan_build(const Project& project, const BuildState& before, BuildKind kind);

}  // namespace rako::sim
