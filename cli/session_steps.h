// The steps that commands build on, each done once per session: loading
// the project, building what changed, entering the debugger.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "command_table.h"
#include "session.h"

namespace rako::cli {

enum class BuildKind { Build, Rebuild, Clean };

// Streams the output as it comes and prints the counts; throws when the
// build has errors, is cancelled, or (with target) builds another target.
void build(Session& s, BuildKind kind, const std::optional<std::string>& target);
void load_project(Session& s, const std::string& dr2);

// With a PROJECT: loads it unless this session has, then builds what
// changed unless this session has; the same for a project an earlier step
// loaded. Otherwise the IDE's own project is used as it is.
void prepare_project(Session& s, const Invocation& inv);
// As prepare_project, then enters the debugger unless the IDE debugs already.
void prepare_debugging(Session& s, const Invocation& inv);

// Runs a long command with its progress reports shown.
int32_t with_progress(Session& s, const std::function<int32_t()>& command);

}  // namespace rako::cli
