// Per-thread error records: what the last command of each host thread on
// this connection went wrong with.
#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "client/alloc_fault.h"
#include "client/client.h"
#include "protocol/wire.h"

namespace rako {

namespace {

void append_line(ErrorRecord& r, std::string_view text) {
    constexpr uint32_t room = RAKO_ERROR_TEXT_MAX - 1;
    for (char c : text) {
        if (r.length >= room) break;
        r.text[r.length++] = c;
    }
    if (r.length < room) r.text[r.length++] = '\n';
    r.text[r.length] = 0;
}

}  // namespace

ErrorRecord* CDr3Client::FindRecord() {
    uint32_t me = platform::current_thread_id();
    for (auto& r : error_records_)
        if (r.thread == me) return &r;
    return nullptr;
}

void CDr3Client::BeginCommand() {
    std::lock_guard<std::recursive_mutex> g(lock_);
    ErrorRecord* r = FindRecord();
    if (!r) {
        try {
            if (!alloc_fault::allow()) throw std::bad_alloc();
            error_records_.emplace_back();
        } catch (const std::bad_alloc&) {
            return;  // this thread's errors go unrecorded
        }
        r = &error_records_.back();
        r->thread = platform::current_thread_id();
    }
    r->command = 0;
    r->status = 0;
    r->length = 0;
    r->text[0] = 0;
}

void CDr3Client::SetError(uint32_t command, uint32_t status, const char* text) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    ErrorRecord* r = FindRecord();
    if (!r) return;
    r->command = command;
    r->status = status;
    append_line(*r, text);
}

void CDr3Client::SetRemoteError(uint32_t command, uint32_t status, const DRWIRE_MSG& msg) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    ErrorRecord* r = FindRecord();
    if (!r) return;
    r->command = command;
    r->status = status;
    if (status == 0) return append_line(*r, "No Error (OK)");
    wire::DataView view(msg);
    auto length = int32_t(view.u32(wire::kDetailLengthOffset));
    if (length == 0) return append_line(*r, "No Extra Information");
    // A positive length cuts the text; a negative one means "up to the NUL".
    // Either way the text ends where the message does.
    append_line(*r, view.text(wire::kDetailTextOffset, length > 0 ? uint32_t(length) : UINT32_MAX));
}

bool CDr3Client::GetLastError(uint32_t* command, uint32_t* status, char* text, int32_t text_size) {
    std::lock_guard<std::recursive_mutex> g(lock_);
    const ErrorRecord* r = FindRecord();
    if (!r) return false;
    *command = r->command;
    *status = r->status;
    size_t n = std::min<size_t>({size_t(text_size), size_t(RAKO_ERROR_TEXT_MAX)}) - 1;
    n = std::min<size_t>(n, r->length);
    std::memcpy(text, r->text, n);
    text[n] = 0;
    return true;
}

}  // namespace rako
