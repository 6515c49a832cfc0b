#include "client/error_records.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "client/alloc_fault.h"
#include "client/thread_state.h"
#include "platform/platform.h"

namespace rako {

namespace {

void append_line(ErrorRecord& r, std::string_view text) {
    constexpr uint32_t kRoom = RAKO_ERROR_TEXT_MAX - 1;
    for (char c : text) {
        if (r.length >= kRoom) break;
        r.text[r.length++] = c;
    }
    if (r.length < kRoom) r.text[r.length++] = '\n';
    r.text[r.length] = 0;
}

}  // namespace

ErrorRecord* ErrorRecords::Find(uint32_t thread) {
    auto it = records_.find(thread);
    return it == records_.end() ? nullptr : &it->second;
}

bool ErrorRecords::Begin() {
    const uint32_t me = platform::current_thread_id();
    {
        LockGuard g(lock_);
        if (ErrorRecord* r = Find(me)) {
            *r = ErrorRecord{.muted = r->muted};
            return true;
        }
    }
    try {
        if (!alloc_fault::allow()) throw std::bad_alloc();
        // Registered before the record exists, so that no record can outlive
        // its thread unnoticed.
        ThreadState* mine = ThreadState::Current();
        if (!mine) throw std::bad_alloc();
        mine->Register(shared_from_this());
        LockGuard g(lock_);
        records_.try_emplace(me);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ErrorRecords::Note(uint32_t command, uint32_t status, std::string_view line) {
    LockGuard g(lock_);
    ErrorRecord* r = Find(platform::current_thread_id());
    if (!r || r->muted) return;
    r->command = command;
    r->status = status;
    append_line(*r, line);
}

bool ErrorRecords::Read(uint32_t* command, uint32_t* status, char* text, int32_t text_size) {
    LockGuard g(lock_);
    const ErrorRecord* r = Find(platform::current_thread_id());
    if (!r) return false;
    *command = r->command;
    *status = r->status;
    size_t n = std::min<size_t>({size_t(text_size), size_t(RAKO_ERROR_TEXT_MAX)}) - 1;
    n = std::min<size_t>(n, r->length);
    std::memcpy(text, r->text, n);
    text[n] = 0;
    return true;
}

size_t ErrorRecords::Size() {
    LockGuard g(lock_);
    return records_.size();
}

void ErrorRecords::Drop(uint32_t thread) {
    LockGuard g(lock_);
    records_.erase(thread);
}

ErrorRecords::Muted::Muted(ErrorRecords& records) : records_(records) {
    LockGuard g(records_.lock_);
    if (ErrorRecord* r = records_.Find(platform::current_thread_id())) ++r->muted;
}

ErrorRecords::Muted::~Muted() {
    LockGuard g(records_.lock_);
    if (ErrorRecord* r = records_.Find(platform::current_thread_id()); r && r->muted) --r->muted;
}

}  // namespace rako
