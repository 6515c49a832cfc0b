// The gate as an auto-reset event: a set event is one permit, and a wait
// that succeeds takes it.
#include <windows.h>

#include <stdexcept>

#include "platform/platform.h"

namespace rako::platform {

struct Gate::Impl {
    HANDLE event;
};

Gate::Gate(bool initially_open) : impl_(new Impl{CreateEventW(nullptr, FALSE, initially_open, nullptr)}) {
    if (!impl_->event) {
        delete impl_;
        throw std::runtime_error("CreateEvent failed");
    }
}

Gate::~Gate() {
    CloseHandle(impl_->event);
    delete impl_;
}

void Gate::Release() { SetEvent(impl_->event); }

bool Gate::TryAcquire() { return WaitForSingleObject(impl_->event, 0) == WAIT_OBJECT_0; }

bool Gate::Acquire(int32_t timeout_ms) {
    return WaitForSingleObject(impl_->event, timeout_ms < 0 ? INFINITE : DWORD(timeout_ms)) == WAIT_OBJECT_0;
}

}  // namespace rako::platform
