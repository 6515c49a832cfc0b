// Runs a build on a thread of its own, so that no source, however slow to
// preprocess, holds the server from other requests. Its lines are handed
// over as they are made, never far ahead of what was sent.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/build/builder.h"

namespace rako::sim {

class BuildWorker {
  public:
    explicit BuildWorker(std::unique_ptr<Build> build);
    // Stops the build where it is and waits for its thread.
    ~BuildWorker();
    BuildWorker(const BuildWorker&) = delete;
    BuildWorker& operator=(const BuildWorker&) = delete;

    enum class Take { Lines, Later, Ended };
    // The lines made since the last take, appended to out: Lines, or Later
    // when none was made yet; Ended once the build is over and every line
    // taken (then GetBuild() holds its outcome).
    Take TakeLines(std::vector<std::string>& out);
    const Build& GetBuild() const { return *build_; }

  private:
    void Run();

    std::unique_ptr<Build> build_;
    std::mutex mu_;
    std::condition_variable room_;
    std::deque<std::string> lines_;
    bool ended_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace rako::sim
