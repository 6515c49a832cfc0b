// The text of a connection's build output: one writer (the command that
// builds) appends, and readers, on other threads inside a callback, copy
// it out. The writer takes the lock only to grow or empty the buffer: a
// build appends thousands of lines, and a locked instruction per line
// waits for every store before it, which costs more than the line.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/mutex.h"

namespace rako {

class BuildOutputBuffer {
  public:
    // ---- the writer ----
    // Appends text and a line feed; false (nothing stored) when it cannot grow.
    [[nodiscard]] bool Append(const char* text, uint32_t len) EXCLUDES(lock_);
    // Empties it; the room is kept.
    void Clear() EXCLUDES(lock_);
    // What it holds, as seen by the writer.
    std::string_view Text() const { return {data_.get(), size_.load(std::memory_order_relaxed)}; }

    // ---- any thread ----
    // read(text) under the lock, which keeps the text where it is.
    template <class Reader>
    auto Read(Reader read) EXCLUDES(lock_) {
        LockGuard g(lock_);
        return read(std::string_view(data_.get(), size_.load(std::memory_order_acquire)));
    }

  private:
    Mutex lock_;
    // Replaced only under the lock, by the writer, who alone reads it
    // without the lock.
    std::unique_ptr<char[]> data_;
    size_t capacity_ = 0;
    // Published after the bytes it covers: a reader copies only those,
    // while the writer fills the room beyond.
    std::atomic<size_t> size_{0};
};

}  // namespace rako
