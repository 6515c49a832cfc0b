// General commands: the IDE's window, its user-interface lock and the
// protocol version it speaks.
#include "commands/command.h"
#include "protocol/wire.h"

using rako::commands::CommandRow;
using rako::commands::run_export;

namespace {

constexpr CommandRow kHide{GEN_HIDE};
constexpr CommandRow kShow{GEN_SHOW};
constexpr CommandRow kRestore{GEN_RESTORE};
constexpr CommandRow kMinimize{GEN_MINIMIZE};
constexpr CommandRow kMaximize{GEN_MAXIMIZE};
constexpr CommandRow kUiLock{GEN_UI_LOCK};
constexpr CommandRow kUiUnlock{GEN_UI_UNLOCK};
constexpr CommandRow kGetVersion{GEN_GET_VERSION};

constexpr uint32_t kVersionSize = 4;
constexpr uint32_t kMinorsPerMajor = 100;

}  // namespace

extern "C" {

RAKO_API int32_t RAKO_CALL RAKO_GEN_HIDE(int32_t h) { return run_export(h, kHide); }
RAKO_API int32_t RAKO_CALL RAKO_GEN_SHOW(int32_t h) { return run_export(h, kShow); }
RAKO_API int32_t RAKO_CALL RAKO_GEN_RESTORE(int32_t h) { return run_export(h, kRestore); }
RAKO_API int32_t RAKO_CALL RAKO_GEN_MINIMIZE(int32_t h) { return run_export(h, kMinimize); }
RAKO_API int32_t RAKO_CALL RAKO_GEN_MAXIMIZE(int32_t h) { return run_export(h, kMaximize); }
RAKO_API int32_t RAKO_CALL RAKO_GEN_UI_LOCK(int32_t h) { return run_export(h, kUiLock); }
RAKO_API int32_t RAKO_CALL RAKO_GEN_UI_UNLOCK(int32_t h) { return run_export(h, kUiUnlock); }

RAKO_API int32_t RAKO_CALL RAKO_GEN_DRWIRE_VERSION(int32_t h, uint32_t* major, uint32_t* minor) {
    unsigned char answer[kVersionSize] = {};
    uint32_t len = kVersionSize;
    int32_t r = run_export(h, kGetVersion, major && minor, {.answer = answer, .answer_len = &len});
    if (r == RAKO_STATUS_SUCCESS) {
        uint32_t v = rako::wire::load_u32(answer);
        *major = v / kMinorsPerMajor;
        *minor = v % kMinorsPerMajor;
    }
    return r;
}

}  // extern "C"
