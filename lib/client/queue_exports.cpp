// The raw path and the host-side queues: a host builds and exchanges its own
// messages, polls the asynchronous queues, and follows a build from another
// thread.
#include <cstring>
#include <memory>
#include <mutex>

#include "client/export_call.h"
#include "client/registry.h"
#include "protocol/wire.h"

using rako::GuardedConnection;
using rako::ThreadCheck;
using rako::export_call;
using rako::guard_connection;

namespace {

constexpr uint32_t kTextLimit = RAKO_TEXT_BUFFER_MIN;

bool valid_async_index(int32_t queue) { return queue >= 0 && queue <= 2; }

// A message buffer of the calling thread's own, allocated on its first use,
// so that polling a queue does not allocate 32 KB each time.
DRWIRE_MSG& thread_message() {
    thread_local std::unique_ptr<DRWIRE_MSG> buffer;
    if (!buffer) buffer.reset(new DRWIRE_MSG);
    return *buffer;
}

// Copies len bytes of text at offset of the message's data, bounded by the
// data section, and terminates it.
void copy_text(const DRWIRE_MSG& m, uint32_t offset, uint32_t len, char* text) {
    rako::wire::DataView v = rako::wire::DataView(m).from(offset);
    if (len > v.size()) len = v.size();
    std::memcpy(text, v.data(), len);
    text[len] = 0;
}

struct PBarKind {
    uint32_t word;
    int32_t kind;
};
constexpr PBarKind kPBarKinds[] = {
    {PRJ_PBAR_INIT, RAKO_PBAR_INIT},
    {PRJ_PBAR_TEXT, RAKO_PBAR_TEXT},
    {PRJ_PBAR_SET, RAKO_PBAR_SET},
    {PRJ_PBAR_STOP, RAKO_PBAR_STOP},
};

}  // namespace

extern "C" {

RAKO_API int32_t RAKO_CALL RAKO_TxRxRaw(int32_t h, DRWIRE_MSG* msg) {
    return export_call([&] {
        GuardedConnection c = guard_connection(h, ThreadCheck::Apply);
        if (!c) return c.status;
        if (!msg) return int32_t(RAKO_STATUS_INVALID_PARAM);
        return c.client->SendAndWait(msg);
    });
}

RAKO_API int32_t RAKO_CALL RAKO_ReadAsyncQ(int32_t h, int32_t queue, DRWIRE_MSG* msg, int32_t timeoutMs) {
    return export_call([&] {
        GuardedConnection c = guard_connection(h, ThreadCheck::Skip);
        if (!c) return c.status;
        if (!msg || !valid_async_index(queue)) return int32_t(RAKO_STATUS_INVALID_PARAM);
        if (c.client->notify()) return int32_t(RAKO_STATUS_CALLBACK_IN_USE);
        return c.client->async_queue(queue).Get(timeoutMs, *msg);
    });
}

RAKO_API int32_t RAKO_CALL RAKO_FlushAsyncQ(int32_t h, int32_t queue) {
    return export_call([&] {
        GuardedConnection c = guard_connection(h, ThreadCheck::Skip);
        if (!c) return c.status;
        if (!valid_async_index(queue)) return int32_t(RAKO_STATUS_INVALID_PARAM);
        if (c.client->notify()) return int32_t(RAKO_STATUS_CALLBACK_IN_USE);
        return c.client->async_queue(queue).Flush();
    });
}

RAKO_API int32_t RAKO_CALL RAKO_ReadBuildQ(int32_t h, char* text, int32_t timeoutMs) {
    return export_call([&] {
        GuardedConnection c = guard_connection(h, ThreadCheck::Skip);
        if (!c) return c.status;
        if (!text) return int32_t(RAKO_STATUS_INVALID_PARAM);
        DRWIRE_MSG& m = thread_message();
        int32_t r = c.client->build_queue().Get(timeoutMs, m);
        if (r != RAKO_STATUS_SUCCESS) return r;
        uint32_t len = rako::wire::DataView(m).u32(0);  // the PRJDATA length
        if (len >= kTextLimit) return int32_t(RAKO_STATUS_BUFFER_TOO_SMALL);
        copy_text(m, 8, len, text);
        return int32_t(RAKO_STATUS_SUCCESS);
    });
}

RAKO_API int32_t RAKO_CALL RAKO_ReadPBarQ(int32_t h, int32_t* kind, char* text, int32_t timeoutMs) {
    return export_call([&] {
        GuardedConnection c = guard_connection(h, ThreadCheck::Skip);
        if (!c) return c.status;
        if (!kind || !text) return int32_t(RAKO_STATUS_INVALID_PARAM);
        DRWIRE_MSG& m = thread_message();
        int32_t r = c.client->progress_queue().Get(timeoutMs, m);
        if (r != RAKO_STATUS_SUCCESS) return r;
        rako::wire::DataView v(m);
        uint32_t len = v.u32(rako::wire::kDetailLengthOffset);
        if (len >= kTextLimit) return int32_t(RAKO_STATUS_BUFFER_TOO_SMALL);
        r = RAKO_STATUS_FAILED;
        for (const auto& k : kPBarKinds) {
            if (k.word == v.u32(0)) {
                *kind = k.kind;
                r = RAKO_STATUS_SUCCESS;
            }
        }
        copy_text(m, rako::wire::kDetailTextOffset, len, text);
        return r;
    });
}

RAKO_API int32_t RAKO_CALL RAKO_GetBuildOutputSize(int32_t h, uint32_t* size) {
    return export_call([&] {
        GuardedConnection c = guard_connection(h, ThreadCheck::Skip);
        if (!c) return c.status;
        if (!size) return int32_t(RAKO_STATUS_INVALID_PARAM);
        std::lock_guard<std::recursive_mutex> g(c.client->lock());
        *size = uint32_t(c.client->build_output().size() + 1);
        return int32_t(RAKO_STATUS_SUCCESS);
    });
}

RAKO_API int32_t RAKO_CALL RAKO_GetBuildOutput(int32_t h, char* buffer, uint32_t size) {
    return export_call([&] {
        GuardedConnection c = guard_connection(h, ThreadCheck::Skip);
        if (!c) return c.status;
        static constexpr const char* kTrace = "CDr3Client::GetBuildOutput";
        c.client->LogCall(kTrace, false);
        int32_t r = RAKO_STATUS_INVALID_PARAM;
        if (buffer && size) {
            std::lock_guard<std::recursive_mutex> g(c.client->lock());
            const auto& out = c.client->build_output();
            if (size <= out.size()) {
                r = RAKO_STATUS_BUFFER_TOO_SMALL;
            } else {
                if (!out.empty()) std::memcpy(buffer, out.data(), out.size());
                buffer[out.size()] = 0;
                r = RAKO_STATUS_SUCCESS;
            }
        }
        c.client->LogCall(kTrace, true, r);
        return r;
    });
}

}  // extern "C"
