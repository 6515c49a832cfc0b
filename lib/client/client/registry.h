// The library-wide state: the initialised flag, the table of ten connection
// slots and the port pool, all guarded by one lock, and the guard every
// connection-bound export passes first.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "RAKO.h"
#include "client/client.h"
#include "client/export_call.h"
#include "platform/mutex.h"

namespace rako {

// Which callers an export refuses besides a bad state or handle.
enum class ThreadCheck {
    Skip,
    // The connection's own worker thread (and a connection whose worker has
    // not recorded its identity yet): it must stay free to receive.
    Worker,
    // As Worker, and every thread inside a build-output, progress or log
    // callback, which holds a lock that a command, close or shut-down would
    // wait for (closing, shutting down).
    Apply,
    // As Apply, for commands and raw exchanges: a connection being closed
    // counts as closed (FAILED), and a notification callback's command is
    // refused where it could not be answered (CDr3Client::CalloutMark).
    Command,
};

// Result of the guard. The shared pointer keeps the connection alive for the
// whole call even when another thread closes it meanwhile.
struct GuardedConnection {
    int32_t status = RAKO_STATUS_FAILED;
    std::shared_ptr<CDr3Client> client;
    CDr3Client::CalloutMark callout;
    explicit operator bool() const { return status == RAKO_STATUS_SUCCESS; }
};

// Initialised, else NOT_INIT; handle 0..9 naming an occupied slot, else
// FAILED; then the caller ThreadCheck asks for, else INVALID_CONTEXT.
GuardedConnection guard_connection(int32_t handle, ThreadCheck check);

// Takes ownership of a new connection object. The last owner to let go
// destroys it, but never on the connection's own worker thread (which the
// destructor joins): there the destruction moves to a thread of its own.
std::shared_ptr<CDr3Client> adopt_connection(CDr3Client* client);

class Registry;

// A slot (and possibly a pool port) held for a connection that is being
// opened, outside the library lock because opening may take seconds.
// Unless committed, the destructor gives slot and port back.
class PendingConnection {
  public:
    PendingConnection(const PendingConnection&) = delete;
    PendingConnection& operator=(const PendingConnection&) = delete;
    PendingConnection(PendingConnection&& other) noexcept;
    ~PendingConnection();

    // RAKO_STATUS_SUCCESS when a slot and a port were reserved.
    int32_t Status() const { return status_; }
    int32_t GetSlot() const { return slot_; }
    int32_t Port() const { return port_; }
    // Places the connection in its slot. False when the library was shut
    // down (and perhaps initialised again) meanwhile: the reservation is
    // then void and the caller must destroy the connection.
    [[nodiscard]] bool Commit(const std::shared_ptr<CDr3Client>& client);

  private:
    friend class Registry;
    PendingConnection(Registry* owner, int32_t status) : owner_(owner), status_(status) {}

    Registry* owner_;
    int32_t status_;
    int32_t slot_ = -1;
    int32_t port_ = 0;
    bool port_from_pool_ = false;
    uint64_t generation_ = 0;
    bool committed_ = false;
};

class Registry {
  public:
    static constexpr int kSlots = RAKO_MAX_CONNECTIONS;
    static constexpr int kMaxPoolPorts = 10;

    static Registry& Instance();

    bool Initialised() EXCLUDES(lock_);
    // Already initialised: SUCCESS, nothing changes. Starts the sockets
    // layer, checks the range and builds the pool; FAILED leaves the
    // library uninitialised.
    [[nodiscard]] int32_t Initialise(int32_t low_port, int32_t high_port) EXCLUDES(lock_);
    // Clears the flag once every slot is empty; false while a slot is still
    // occupied. Stops the sockets layer when it cleared the flag.
    [[nodiscard]] bool FinishShutdown() EXCLUDES(lock_);

    // The three checks of guard_connection, in one look at the table.
    GuardedConnection Guard(int32_t handle, ThreadCheck check) EXCLUDES(lock_);
    // The occupant of a slot, or null (empty, reserved or out of range).
    std::shared_ptr<CDr3Client> At(int32_t slot) EXCLUDES(lock_);
    // Handle of the first named connection whose name is a prefix of
    // name, or -1.
    int32_t FindByName(const char* name) EXCLUDES(lock_);

    // Port 0 takes the first free pool port; then the lowest empty slot.
    PendingConnection Reserve(int32_t port) EXCLUDES(lock_);
    // Empties the slot if it still holds client; then, when port is not 0
    // and the connection took its port from the pool, marks it free there.
    // False when the slot held something else (another closer was first).
    bool Remove(int32_t slot, const CDr3Client* client, int32_t port) EXCLUDES(lock_);
    // Shuts down a connection that has left its slot (CDr3Client::Shutdown).
    // On a worker thread (a callback closing another connection) waiting
    // for that connection's worker could wait for ever, as it may be
    // closing this thread's own connection: the shut-down then runs on a
    // thread of its own, which JoinRetired waits for.
    void Retire(const std::shared_ptr<CDr3Client>& client) EXCLUDES(retire_lock_);
    // Waits for the shut-downs handed to threads of their own.
    void JoinRetired() EXCLUDES(retire_lock_);

  private:
    friend class PendingConnection;
    struct Slot {
        std::shared_ptr<CDr3Client> client;
        bool reserved = false;
        bool port_from_pool = false;
    };
    struct PoolPort {
        int32_t port = 0;
        bool in_use = false;
    };

    Registry() = default;
    void FreePoolPort(int32_t port) REQUIRES(lock_);
    void Release(PendingConnection& p) EXCLUDES(lock_);
    [[nodiscard]] bool Commit(PendingConnection& p, const std::shared_ptr<CDr3Client>& client) EXCLUDES(lock_);

    struct Retiring {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    Mutex retire_lock_;
    std::vector<Retiring> retiring_ GUARDED_BY(retire_lock_);

    Mutex lock_;
    bool initialised_ GUARDED_BY(lock_) = false;
    // Counts initialisations, so that a reservation made before a shut-down
    // cannot touch the table or pool of the next initialisation.
    uint64_t generation_ GUARDED_BY(lock_) = 0;
    std::array<Slot, kSlots> slots_ GUARDED_BY(lock_){};
    std::array<PoolPort, kMaxPoolPorts> pool_ GUARDED_BY(lock_){};
    int pool_size_ GUARDED_BY(lock_) = 0;
};

}  // namespace rako
