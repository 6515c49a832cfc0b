// The build output buffer: every piece of build output followed by a line
// feed, kept until the next build, rebuild or clean.
#include <cstring>
#include <string_view>

#include "client/callback_scope.h"
#include "client/client.h"

namespace rako {

void CDr3Client::ClearBuildOutput() { build_output_.Clear(); }

bool CDr3Client::AppendBuildOutput(const char* text, uint32_t len) { return build_output_.Append(text, len); }

template <class Read>
auto CDr3Client::ReadBuildOutput(Read read) {
    // Taken outside a callback only, which the analysis cannot follow: a
    // plain std::unique_lock, unseen by it.
    std::unique_lock<RecursiveMutex> command(lock_, std::defer_lock);
    if (!CallbackScope::Inside()) command.lock();
    return build_output_.Read(read);
}

uint32_t CDr3Client::BuildOutputSize() {
    return ReadBuildOutput([](std::string_view out) { return uint32_t(out.size() + 1); });
}

int32_t CDr3Client::CopyBuildOutput(char* buffer, uint32_t size) {
    return ReadBuildOutput([&](std::string_view out) -> int32_t {
        if (size <= out.size()) return RAKO_STATUS_BUFFER_TOO_SMALL;
        if (!out.empty()) std::memcpy(buffer, out.data(), out.size());
        buffer[out.size()] = 0;
        return RAKO_STATUS_SUCCESS;
    });
}

}  // namespace rako
