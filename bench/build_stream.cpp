#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "connection.h"
#include "figures.h"
#include "raw_client.h"
#include "report.h"
#include "sampling.h"
#include "stream_handoff.h"

namespace rako::bench {

namespace {

constexpr int kRounds = 5;
constexpr uint32_t kLines = 200000;
// Far longer than any build of kLines takes while the library keeps up.
constexpr auto kBuildPatience = std::chrono::seconds(5);
// Once the build has ended, the host's queue reader has taken its last
// line when it takes none for this long (its reads wait 20 ms).
constexpr auto kQueueQuiet = std::chrono::milliseconds(40);
// No line missing from the callback or the buffer, no build left without
// its completion.
constexpr Goal kNothingLost{Goal::kAtMost, 0};

// Output lines the host's callback saw on the building thread.
// On a line of its own: beside the C library's globals, which every host
// thread reads, each store would first wait for the line to come back.
alignas(64) std::atomic<uint64_t> g_callback_lines{0};

void count_build_output(uint32_t, int32_t type, void*) {
    // Only the building thread counts: a load and a store, as a host would,
    // not a read-modify-write that waits for the library's stores.
    if (type == RAKO_CB_BUILD_OUTPUT)
        g_callback_lines.store(g_callback_lines.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// A host following the build from another thread through the build-output queue.
class QueueReader {
  public:
    explicit QueueReader(int32_t handle)
        : thread_([this, handle] {
              char text[RAKO_TEXT_BUFFER_MIN];
              while (!stop_.load(std::memory_order_relaxed)) {
                  if (RAKO_ReadBuildQ(handle, text, 20) != RAKO_STATUS_SUCCESS) continue;
                  if (stamping_.load(std::memory_order_relaxed))
                      last_line_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
                  lines_.store(lines_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
              }
          }) {}
    uint64_t Lines() const { return lines_.load(std::memory_order_acquire); }
    // Whether lines taken from now on are timed. A round ends no earlier
    // than its build, so lines taken while it runs need no clock reading,
    // which would cost this thread more than the take itself.
    void StampLines(bool on) { stamping_.store(on, std::memory_order_relaxed); }
    // When the reader took its latest line.
    Clock::time_point LastLine() const {
        return Clock::time_point(Clock::duration(last_line_.load(std::memory_order_relaxed)));
    }
    ~QueueReader() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> stamping_{false};
    std::atomic<uint64_t> lines_{0};
    std::atomic<Clock::rep> last_line_{0};
    std::thread thread_;
};

// The host's "Cancel Build" for a build that does not end in time: a
// library that lost the completion would otherwise wait minutes for it.
class CancelWatch {
  public:
    explicit CancelWatch(int32_t handle)
        : thread_([this, handle] {
              std::unique_lock<std::mutex> g(lock_);
              if (!ended_cv_.wait_for(g, kBuildPatience, [this] { return ended_; })) {
                  cancelled_ = true;
                  RAKO_PRJ_BUILD_CANCEL(handle);
              }
          }) {}
    // Returns whether the build had to be cancelled.
    bool Finish() {
        {
            std::lock_guard<std::mutex> g(lock_);
            ended_ = true;
        }
        ended_cv_.notify_one();
        thread_.join();
        return cancelled_;
    }

  private:
    std::mutex lock_;
    std::condition_variable ended_cv_;
    bool ended_ = false;
    bool cancelled_ = false;
    std::thread thread_;
};

}  // namespace

void build_stream_figures(Responder& responder) {
    responder.SetBuildLines(kLines);
    RawClient raw(responder.Port());
    StreamHandoff handoff(responder.Port());
    Connection c(responder.Port(), count_build_output);
    QueueReader reader(c.Handle());
    DRWIRE_MSG build_request{};
    RAKO_CreateMsg(&build_request, PRJ_BUILD, 0, nullptr);

    uint64_t lost = 0;
    uint64_t queue_lost = 0;
    int cancelled = 0;
    Round raw_round = [&] {
        auto start = Clock::now();
        raw.ExchangeAndDrain(&build_request, build_request.nTotalLen, responder.BuildStreamBytes());
        return kLines / seconds_since(start);
    };
    // The response, the lines and the completion.
    const uint64_t stream_messages = uint64_t(kLines) + 2;
    auto handoff_round = [&](bool relay) -> Round {
        return [&, relay] {
            auto start = Clock::now();
            handoff.ExchangeAndTake(&build_request, build_request.nTotalLen, stream_messages, relay);
            return kLines / seconds_since(start);
        };
    };
    Round lib_round = [&] {
        g_callback_lines = 0;
        uint64_t queued_before = reader.Lines();
        CancelWatch watch(c.Handle());
        reader.StampLines(false);
        auto start = Clock::now();
        int32_t r = RAKO_PRJ_BUILD(c.Handle(), 0);
        auto end = Clock::now();
        reader.StampLines(true);
        // Until the host's reader has the last line too (every line starts
        // with a keyword); lines the queue dropped never come.
        for (uint64_t seen = reader.Lines(); seen - queued_before < kLines;) {
            std::this_thread::sleep_for(kQueueQuiet);
            uint64_t now = reader.Lines();
            if (now == seen) break;
            seen = now;
        }
        double seconds = std::chrono::duration<double>(std::max(end, reader.LastLine()) - start).count();
        queue_lost += kLines - std::min<uint64_t>(reader.Lines() - queued_before, kLines);
        if (watch.Finish()) ++cancelled;
        expect_success(r, "RAKO_PRJ_BUILD");
        // Every line must have reached the buffer: text and a line feed each.
        uint32_t size = 0;
        expect_success(RAKO_GetBuildOutputSize(c.Handle(), &size), "RAKO_GetBuildOutputSize");
        uint64_t stored = (size - 1) / (kBuildLineText + 1);
        lost += kLines - std::min<uint64_t>(stored, g_callback_lines.load());
        return double(stored) / seconds;
    };
    auto f = alternate(kRounds, {raw_round, handoff_round(false), handoff_round(true), lib_round});
    report("build_lines_raw_per_s", f[0], 0);
    report("build_lines_handoff_per_s", f[1], 0);
    report("build_lines_relay_per_s", f[2], 0);
    report("build_lines_lib_per_s", f[3], 0);
    report("build_lines_ratio", f[3] / f[0], 2, {Goal::kAtLeast, 0.6});
    report("build_lines_handoff_ratio", f[1] / f[0], 2);
    report("build_lines_relay_ratio", f[2] / f[0], 2);
    report("build_lines_lib_over_relay", f[3] / f[2], 2);
    report("build_lines_lost", double(lost), 0, kNothingLost);
    report("build_queue_lines_lost", double(queue_lost), 0);
    report("build_completions_lost", cancelled, 0, kNothingLost);
}

}  // namespace rako::bench
