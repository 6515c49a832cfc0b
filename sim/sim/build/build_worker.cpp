/*
 * Runs a build on its own thread and queues its lines until TakeLines collects them. The queue and
 * the flags are shared under mu_; the thread pauses when the queue is full and resumes when it is
 * emptied.
 */
#include "sim/build/build_worker.h"

namespace rako::sim {

namespace {
// Lines made ahead of the ones sent: enough to keep the pace, little memory.
constexpr size_t kMaxAhead = 1024;
}  // namespace

BuildWorker::BuildWorker(std::unique_ptr<Build> build) : build_(std::move(build)), thread_([this] { Run(); }) {}

BuildWorker::~BuildWorker() {
    {
        // Set under the lock, so that Run cannot miss the wake-up between testing stop_ and
        // starting to wait.
        std::lock_guard<std::mutex> g(mu_);
        stop_ = true;
    }
    build_->Stop();
    room_.notify_all();
    thread_.join();
}

void BuildWorker::Run() {
    for (;;) {
        std::vector<std::string> lines;
        bool more = build_->Next(lines);
        std::unique_lock<std::mutex> g(mu_);
        lines_.insert(lines_.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
        if (!more) {
            ended_ = true;
            return;
        }
        // The limit is tested after the insert, so 1000 queued lines and a batch of 100 make 1100
        // before the pause.
        room_.wait(g, [this] { return stop_ || lines_.size() < kMaxAhead; });
        if (stop_) return;
    }
}

BuildWorker::Take BuildWorker::TakeLines(std::vector<std::string>& out) {
    std::lock_guard<std::mutex> g(mu_);
    // The end is reported only once the queue is empty, so the last lines are still delivered.
    if (lines_.empty()) return ended_ ? Take::Ended : Take::Later;
    out.insert(out.end(), std::make_move_iterator(lines_.begin()), std::make_move_iterator(lines_.end()));
    lines_.clear();
    room_.notify_all();
    return Take::Lines;
}

}  // namespace rako::sim
