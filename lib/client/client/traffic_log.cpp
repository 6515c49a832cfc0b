#include "client/traffic_log.h"

#include "client/callback_scope.h"
#include "client/log_format.h"
#include "platform/platform.h"

namespace rako {

using logfmt::kEntryBufferSize;

TrafficLog::~TrafficLog() { Close(); }

void TrafficLog::Open(const char* file, bool keep, RAKO_LOG_CB callback, uint32_t time_base) {
    LockGuard guard(lock_);
    bool has_file = file && *file;
    enabled_ = has_file || callback;
    time_base_ = time_base;
    callback_ = callback;
    if (has_file) {
        // Read/write; "a+" appends after a kept file's content, "w+" starts
        // empty. Binary, so that Windows writes each line feed as it is.
        file_ = std::fopen(file, keep ? "a+b" : "w+b");
        // Unbuffered: each entry is one write, and readers see it at once.
        if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);
    }
    // Without anywhere to write, nothing is ever composed.
    if (HasSink() && !entry_) entry_ = std::make_unique_for_overwrite<char[]>(kEntryBufferSize);
}

void TrafficLog::Close() {
    LockGuard guard(lock_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    callback_ = nullptr;
}

uint32_t TrafficLog::ElapsedMs() const { return platform::tick_ms() - time_base_; }

void TrafficLog::Call(const char* trace_name, bool exit, int32_t result) {
    // An entry made from inside a log callback is dropped: it would need a
    // log lock while the thread holds one (and, for this log, overwrite the
    // text the callback is reading).
    if (!enabled_ || !function_trace_ || CallbackScope::InsideLog()) return;
    LockGuard guard(lock_);
    if (!HasSink()) return;
    Write(logfmt::compose_call(entry_.get(), kEntryBufferSize, ElapsedMs(), trace_name, exit, result));
}

void TrafficLog::Message(LogDirection direction, const DRWIRE_MSG& msg) {
    if (!enabled_ || CallbackScope::InsideLog()) return;
    LockGuard guard(lock_);
    if (!HasSink()) return;
    uint32_t now = ElapsedMs();
    Write(logfmt::compose_message(entry_.get(), kEntryBufferSize, now, direction, msg));
    if (raw_dump_) Write(logfmt::compose_dump(entry_.get(), kEntryBufferSize, now, direction, msg));
}

void TrafficLog::Control(bool raw_dump, bool function_trace) {
    if (!enabled_) return;
    raw_dump_ = raw_dump;
    function_trace_ = function_trace;
}

void TrafficLog::Write(size_t len) {
    // A failed write is ignored: logging never changes a command's outcome.
    if (file_) std::fwrite(entry_.get(), 1, len, file_);
    if (callback_) {
        CallbackScope scope(CallbackKind::Log);
        callback_(entry_.get() + 1, int32_t(len - 1));
    }
}

}  // namespace rako
