// The frame of the exported interface: start-up and shut-down, version,
// status texts, connection lookup, last error, message building, opening and
// closing.
#include <memory>

#include "RAKO.h"
#include "client/callback_scope.h"
#include "client/client.h"
#include "client/registry.h"
#include "commands/gen_exit.h"
#include "protocol/names.h"
#include "protocol/wire.h"

using rako::CDr3Client;
using rako::export_call;
using rako::guard_connection;
using rako::Registry;
using rako::ThreadCheck;

namespace {

// Disconnects, empties the slot (giving a pool port back when free_port is
// set) and shuts the connection down: when this returns on a host thread,
// no callback of the connection runs any more.
void close_connection(const std::shared_ptr<CDr3Client>& client, int32_t slot, bool terminate, bool free_port) {
    // Before the lock: a restart or a stalled send that holds it gives up.
    client->BeginClose();
    int32_t port;
    {
        rako::LockGuard g(client->lock());
        port = client->Disconnect(terminate);
    }
    Registry::Instance().Remove(slot, client.get(), free_port ? port : 0);
    Registry::Instance().Retire(client);
}

}  // namespace

extern "C" {

RAKO_API int32_t RAKO_CALL RAKO_Init(int32_t low_port, int32_t high_port) {
    return export_call([&]() -> int32_t { return Registry::Instance().Initialise(low_port, high_port); });
}

RAKO_API int32_t RAKO_CALL RAKO_UnInit(void) {
    return export_call([]() -> int32_t {
        Registry& registry = Registry::Instance();
        if (!registry.Initialised()) return RAKO_STATUS_SUCCESS;
        // Inside a build-output, progress or log callback the thread holds a
        // lock the closes would wait for: refused before anything is closed.
        if (rako::CallbackScope::HoldsLibraryLock()) return RAKO_STATUS_INVALID_CONTEXT;
        // Repeats only if a connection was opened while the table was being
        // emptied.
        do {
            for (int32_t slot = 0; slot < Registry::kSlots; ++slot) {
                auto guarded = guard_connection(slot, ThreadCheck::Apply);
                if (guarded.status == RAKO_STATUS_INVALID_CONTEXT) return RAKO_STATUS_INVALID_CONTEXT;
                if (!guarded) continue;
                // The pool is rebuilt by the next initialisation.
                close_connection(guarded.client, slot, false, false);
            }
            // A callback cannot wait for the connections it closed (one of
            // them may be waiting for it): a host thread finishes the work.
            if (CDr3Client::OnWorkerThread()) return RAKO_STATUS_INVALID_CONTEXT;
            registry.JoinRetired();
        } while (!registry.FinishShutdown());
        return RAKO_STATUS_SUCCESS;
    });
}

RAKO_API void RAKO_CALL RAKO_Version(uint32_t* lib_version, uint32_t* protocol_version) {
    if (lib_version) *lib_version = RAKO_LIB_VERSION;
    if (protocol_version) *protocol_version = RAKO_PROTOCOL_VERSION;
}

RAKO_API const char* RAKO_CALL RAKO_StatusText(int32_t status) { return rako::names::library_status_text(status); }
RAKO_API const char* RAKO_CALL RAKO_MessageName(uint32_t code) { return rako::names::message_name(code); }
RAKO_API const char* RAKO_CALL RAKO_RemoteStatusName(uint32_t status) {
    return rako::names::remote_status_name(status);
}

RAKO_API int32_t RAKO_CALL RAKO_ConnHandleFromConnName(const char* name, int32_t* handle) {
    return export_call([&]() -> int32_t {
        Registry& registry = Registry::Instance();
        if (!registry.Initialised()) return RAKO_STATUS_NOT_INIT;
        if (!handle) return RAKO_STATUS_FAILED;
        if (!name) return registry.At(*handle) ? RAKO_STATUS_SUCCESS : RAKO_STATUS_FAILED;
        *handle = registry.FindByName(name);
        return *handle >= 0 ? RAKO_STATUS_SUCCESS : RAKO_STATUS_FAILED;
    });
}

RAKO_API int32_t RAKO_CALL RAKO_GetLastError(int32_t h, uint32_t* command, uint32_t* status, char* text,
                                             int32_t text_size) {
    return export_call([&]() -> int32_t {
        auto guarded = guard_connection(h, ThreadCheck::Skip);
        if (!guarded) return guarded.status;
        if (!command || !status || !text || text_size < 1) return RAKO_STATUS_INVALID_PARAM;
        return guarded.client->GetLastError(command, status, text, text_size) ? RAKO_STATUS_SUCCESS
                                                                              : RAKO_STATUS_INVALID_CONTEXT;
    });
}

RAKO_API int32_t RAKO_CALL RAKO_GEN_EXT_VERSION(void) { return RAKO_STATUS_NOT_SUPPORTED; }

RAKO_API DRWIRE_MSG* RAKO_CALL RAKO_CreateMsg(DRWIRE_MSG* msg, uint32_t code, uint32_t data_length, const void* data) {
    // A data section beyond 32768 bytes cannot fit any message buffer.
    if (!msg || (data_length > 0 && !data) || data_length > rako::wire::kMaxData) return nullptr;
    rako::wire::build(*msg, code, data_length, data);
    return msg;
}

RAKO_API int32_t RAKO_CALL RAKO_OpenConnection(const char* name, int32_t* handle, int32_t* port, const char* ide_path,
                                               int32_t mode, RAKO_NOTIFY_CB notify, uint32_t user_value,
                                               const char* log_file, unsigned char keep_file, RAKO_LOG_CB log) {
    return export_call([&]() -> int32_t {
        Registry& registry = Registry::Instance();
        if (!registry.Initialised()) return RAKO_STATUS_NOT_INIT;
        if (!handle) return RAKO_STATUS_INVALID_PARAM;
        rako::PendingConnection pending = registry.Reserve(port ? *port : 0);
        if (pending.Status() != RAKO_STATUS_SUCCESS) return RAKO_STATUS_FAILED;
        // From here on every failure, thrown ones included, leaves -1.
        *handle = -1;
        auto client = rako::adopt_connection(
            new CDr3Client(name, pending.GetSlot(), log_file, keep_file != 0, log, rako::commands::gen_exit));
        if (!client->Created() ||
            client->Open(mode, pending.Port(), ide_path, notify, user_value) != RAKO_STATUS_SUCCESS ||
            !pending.Commit(client)) {
            return RAKO_STATUS_FAILED;  // the object and the reservation go with this scope
        }
        *handle = pending.GetSlot();
        if (port) *port = pending.Port();
        return RAKO_STATUS_SUCCESS;
    });
}

RAKO_API int32_t RAKO_CALL RAKO_CloseConnection(int32_t h, unsigned char terminate) {
    return export_call([&]() -> int32_t {
        auto guarded = guard_connection(h, ThreadCheck::Apply);
        if (!guarded) return guarded.status;
        close_connection(guarded.client, h, terminate != 0, true);
        return RAKO_STATUS_SUCCESS;
    });
}

}  // extern "C"
