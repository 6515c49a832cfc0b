// The raw path and the host-side queues: a host builds and exchanges its own
// messages, polls the asynchronous queues, and follows a build from another
// thread.
#include <cstring>
#include <memory>

#include "client/callback_scope.h"
#include "client/export_call.h"
#include "client/queued_text.h"
#include "client/registry.h"
#include "client/thread_state.h"
#include "protocol/wire.h"

using rako::export_call;
using rako::guard_connection;
using rako::GuardedConnection;
using rako::ThreadCheck;

namespace {

bool valid_async_index(int32_t queue) { return queue >= 0 && queue <= 2; }

// The calling thread's message buffer, or one of this call's own where the
// thread has none.
class ReadBuffer {
  public:
    ReadBuffer() {
        rako::ThreadState* state = rako::ThreadState::Current();
        msg_ = state ? state->Message() : nullptr;
        if (!msg_) {
            own_ = std::make_unique<DRWIRE_MSG>();
            msg_ = own_.get();
        }
    }
    DRWIRE_MSG& Msg() { return *msg_; }

  private:
    std::unique_ptr<DRWIRE_MSG> own_;
    DRWIRE_MSG* msg_;
};

// Inside a build-output, progress or log callback a reader takes only what
// is queued: the queues are filled by the commanding thread and the worker,
// which may be the caller itself or wait for a lock the caller holds there.
int32_t reader_timeout(int32_t timeout_ms) { return rako::CallbackScope::HoldsLibraryLock() ? 0 : timeout_ms; }

}  // namespace

extern "C" {

RAKO_API int32_t RAKO_CALL RAKO_TxRxRaw(int32_t h, DRWIRE_MSG* msg) {
    return export_call([&] {
        GuardedConnection c = guard_connection(h, ThreadCheck::Command);
        if (!c) return c.status;
        if (!msg) return int32_t(RAKO_STATUS_INVALID_PARAM);
        return c.client->SendAndWait(msg);
    });
}

RAKO_API int32_t RAKO_CALL RAKO_ReadAsyncQ(int32_t h, int32_t queue, DRWIRE_MSG* msg, int32_t timeout_ms) {
    return export_call([&] {
        GuardedConnection c = guard_connection(h, ThreadCheck::Skip);
        if (!c) return c.status;
        if (!msg || !valid_async_index(queue)) return int32_t(RAKO_STATUS_INVALID_PARAM);
        if (c.client->NotifyCallback()) return int32_t(RAKO_STATUS_CALLBACK_IN_USE);
        return c.client->AsyncQueue(queue).Get(reader_timeout(timeout_ms), *msg);
    });
}

RAKO_API int32_t RAKO_CALL RAKO_FlushAsyncQ(int32_t h, int32_t queue) {
    return export_call([&] {
        GuardedConnection c = guard_connection(h, ThreadCheck::Skip);
        if (!c) return c.status;
        if (!valid_async_index(queue)) return int32_t(RAKO_STATUS_INVALID_PARAM);
        if (c.client->NotifyCallback()) return int32_t(RAKO_STATUS_CALLBACK_IN_USE);
        return c.client->AsyncQueue(queue).Flush();
    });
}

RAKO_API int32_t RAKO_CALL RAKO_ReadBuildQ(int32_t h, char* text, int32_t timeout_ms) {
    return export_call([&] {
        GuardedConnection c = guard_connection(h, ThreadCheck::Skip);
        if (!c) return c.status;
        if (!text) return int32_t(RAKO_STATUS_INVALID_PARAM);
        ReadBuffer buffer;
        DRWIRE_MSG& m = buffer.Msg();
        int32_t r = c.client->BuildQueue().Get(reader_timeout(timeout_ms), m);
        return r == RAKO_STATUS_SUCCESS ? rako::read_build_line(m, text) : r;
    });
}

RAKO_API int32_t RAKO_CALL RAKO_ReadPBarQ(int32_t h, int32_t* kind, char* text, int32_t timeout_ms) {
    return export_call([&] {
        GuardedConnection c = guard_connection(h, ThreadCheck::Skip);
        if (!c) return c.status;
        if (!kind || !text) return int32_t(RAKO_STATUS_INVALID_PARAM);
        ReadBuffer buffer;
        DRWIRE_MSG& m = buffer.Msg();
        int32_t r = c.client->ProgressQueue().Get(reader_timeout(timeout_ms), m);
        return r == RAKO_STATUS_SUCCESS ? rako::read_progress(m, kind, text) : r;
    });
}

RAKO_API int32_t RAKO_CALL RAKO_GetBuildOutputSize(int32_t h, uint32_t* size) {
    return export_call([&] {
        GuardedConnection c = guard_connection(h, ThreadCheck::Skip);
        if (!c) return c.status;
        if (!size) return int32_t(RAKO_STATUS_INVALID_PARAM);
        *size = c.client->BuildOutputSize();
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
        if (buffer && size) r = c.client->CopyBuildOutput(buffer, size);
        c.client->LogCall(kTrace, true, r);
        return r;
    });
}

}  // extern "C"
