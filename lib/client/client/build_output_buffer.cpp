#include "client/build_output_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "client/alloc_fault.h"

namespace rako {

bool BuildOutputBuffer::Append(const char* text, uint32_t len) {
    if (!alloc_fault::allow()) return false;  // this piece is dropped, the earlier text kept
    const size_t size = size_.load(std::memory_order_relaxed);
    const size_t need = size + size_t(len) + 1;
    if (need > capacity_) {
        // Grows geometrically: a long build appends thousands of lines.
        const size_t room = std::max(need, 2 * capacity_);
        std::unique_ptr<char[]> grown(new (std::nothrow) char[room]);
        if (!grown) return false;
        if (size) std::memcpy(grown.get(), data_.get(), size);
        LockGuard g(lock_);
        data_.swap(grown);
        capacity_ = room;
    }
    if (len) std::memcpy(data_.get() + size, text, len);
    data_[size + len] = '\n';
    size_.store(need, std::memory_order_release);
    return true;
}

void BuildOutputBuffer::Clear() {
    // The room is kept: the next build of a project writes about as much,
    // and growing again would fault in and copy every page anew.
    LockGuard g(lock_);
    size_.store(0, std::memory_order_relaxed);
}

}  // namespace rako
