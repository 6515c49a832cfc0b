// The build output buffer: every piece of build output followed by a line
// feed, kept until the next build, rebuild or clean.
#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "client/alloc_fault.h"
#include "client/callback_scope.h"
#include "client/client.h"

namespace rako {

void CDr3Client::ClearBuildOutput() {
    // The room is kept: the next build of a project writes about as much,
    // and growing again would fault in and copy every page anew.
    LockGuard g(build_output_lock_);
    build_output_.clear();
}

bool CDr3Client::AppendBuildOutput(const char* text, uint32_t len) {
    LockGuard g(build_output_lock_);
    try {
        if (!alloc_fault::allow()) throw std::bad_alloc();
        size_t need = build_output_.size() + size_t(len) + 1;
        // Grows geometrically: a long build appends thousands of lines.
        if (need > build_output_.capacity()) build_output_.reserve(std::max(need, 2 * build_output_.capacity()));
    } catch (const std::bad_alloc&) {
        return false;  // this piece is dropped, the earlier text kept
    } catch (const std::length_error&) {
        return false;
    }
    build_output_.insert(build_output_.end(), text, text + len);
    build_output_.push_back('\n');
    return true;
}

template <class Read>
auto CDr3Client::ReadBuildOutput(Read read) {
    // Taken outside a callback only, which the analysis cannot follow: a
    // plain std::unique_lock, unseen by it.
    std::unique_lock<RecursiveMutex> command(lock_, std::defer_lock);
    if (!CallbackScope::inside()) command.lock();
    LockGuard g(build_output_lock_);
    return read(build_output_);
}

uint32_t CDr3Client::BuildOutputSize() {
    return ReadBuildOutput([](const std::vector<char>& out) { return uint32_t(out.size() + 1); });
}

int32_t CDr3Client::CopyBuildOutput(char* buffer, uint32_t size) {
    return ReadBuildOutput([&](const std::vector<char>& out) -> int32_t {
        if (size <= out.size()) return RAKO_STATUS_BUFFER_TOO_SMALL;
        if (!out.empty()) std::memcpy(buffer, out.data(), out.size());
        buffer[out.size()] = 0;
        return RAKO_STATUS_SUCCESS;
    });
}

}  // namespace rako
