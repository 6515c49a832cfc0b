// The per-connection traffic log: function trace, message summaries and the
// raw dump, written to a file and/or handed to the host's log callback.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "RAKO.h"
#include "platform/mutex.h"

namespace rako {

enum class LogDirection { Sent, Response, Notification, Vantor };

class TrafficLog {
  public:
    TrafficLog() = default;
    ~TrafficLog();
    TrafficLog(const TrafficLog&) = delete;
    TrafficLog& operator=(const TrafficLog&) = delete;

    // At connection creation. The log is enabled when a non-empty file name
    // or a callback is given; that never changes afterwards.
    void Open(const char* file, bool keep, RAKO_LOG_CB callback, uint32_t time_base) EXCLUDES(lock_);
    // At connection destruction: closes the file and forgets the callback.
    void Close() EXCLUDES(lock_);

    bool Enabled() const { return enabled_; }

    // Entry (exit == false) or exit line of an export; only while the
    // function trace switch is on.
    void Call(const char* trace_name, bool exit, int32_t result) EXCLUDES(lock_);
    // One message entry, and its dump while the raw dump is on.
    void Message(LogDirection direction, const DRWIRE_MSG& msg) EXCLUDES(lock_);
    // Takes no lock: safe from inside any callback.
    void Control(bool raw_dump, bool function_trace);

  private:
    void Write(size_t len) REQUIRES(lock_);  // writes entry_[0..len)
    bool HasSink() const REQUIRES(lock_) { return file_ || callback_; }
    uint32_t ElapsedMs() const REQUIRES(lock_);

    // Held while an entry is composed and while the callback reads it, so
    // that entries never mix. A thread inside a log callback writes no
    // entries, so it never takes a log lock again.
    Mutex lock_;
    bool enabled_ = false;
    std::FILE* file_ GUARDED_BY(lock_) = nullptr;
    RAKO_LOG_CB callback_ GUARDED_BY(lock_) = nullptr;
    uint32_t time_base_ GUARDED_BY(lock_) = 0;
    std::atomic<bool> raw_dump_{false};
    std::atomic<bool> function_trace_{true};
    std::unique_ptr<char[]> entry_ GUARDED_BY(lock_);  // the 131072-byte entry buffer
};

}  // namespace rako
