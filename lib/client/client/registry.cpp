#include "client/registry.h"

#include <cstring>
#include <thread>
#include <utility>

#include "client/callback_scope.h"
#include "platform/platform.h"

namespace rako {

namespace {

constexpr int32_t kMaxPort = 65535;

bool on_worker_thread(const CDr3Client& c) {
    const uint32_t worker = c.WorkerId();
    return worker != 0 && worker == platform::current_thread_id();
}

void destroy_connection(CDr3Client* c) noexcept {
    if (!c) return;
    if (!on_worker_thread(*c)) {
        delete c;
        return;
    }
    try {
        std::thread([c] { delete c; }).detach();
    } catch (...) {
        // No thread to destroy it on: keeping the object is the only choice
        // that neither deadlocks nor frees memory the worker still runs on.
    }
}

}  // namespace

std::shared_ptr<CDr3Client> adopt_connection(CDr3Client* client) {
    return std::shared_ptr<CDr3Client>(client, destroy_connection);
}

GuardedConnection guard_connection(int32_t handle, ThreadCheck check) {
    return Registry::Instance().Guard(handle, check);
}

// ---- PendingConnection -----------------------------------------------------

PendingConnection::PendingConnection(PendingConnection&& other) noexcept
    : owner_(other.owner_),
      status_(other.status_),
      slot_(other.slot_),
      port_(other.port_),
      port_from_pool_(other.port_from_pool_),
      generation_(other.generation_),
      committed_(other.committed_) {
    other.status_ = RAKO_STATUS_FAILED;
}

PendingConnection::~PendingConnection() {
    if (status_ == RAKO_STATUS_SUCCESS && !committed_) owner_->Release(*this);
}

bool PendingConnection::Commit(const std::shared_ptr<CDr3Client>& client) {
    if (status_ != RAKO_STATUS_SUCCESS || committed_) return false;
    committed_ = owner_->Commit(*this, client);
    return committed_;
}

// ---- Registry ----------------------------------------------------------------

Registry& Registry::Instance() {
    // Never destroyed: connections a host left open at exit must not be torn
    // down by static destructors, after their threads' runtime may be gone.
    static Registry* r = new Registry;
    return *r;
}

bool Registry::Initialised() {
    LockGuard g(lock_);
    return initialised_;
}

int32_t Registry::Initialise(int32_t low_port, int32_t high_port) {
    LockGuard g(lock_);
    if (initialised_) return RAKO_STATUS_SUCCESS;
    if (!platform::sockets_start()) {
        platform::error_box("Error at WSAStartup()\n", "RAKO");
        return RAKO_STATUS_FAILED;
    }
    const bool empty_pool = low_port == 0 && high_port == 0;
    const bool valid_range =
        low_port >= 1 && high_port <= kMaxPort && high_port >= low_port && high_port - low_port < kMaxPoolPorts;
    if (!empty_pool && !valid_range) {
        platform::sockets_stop();
        return RAKO_STATUS_FAILED;
    }
    pool_size_ = empty_pool ? 0 : high_port - low_port + 1;
    for (int i = 0; i < kMaxPoolPorts; ++i) pool_[i] = PoolPort{i < pool_size_ ? low_port + i : 0, false};
    ++generation_;
    initialised_ = true;
    return RAKO_STATUS_SUCCESS;
}

bool Registry::FinishShutdown() {
    {
        LockGuard g(lock_);
        if (!initialised_) return true;
        for (const Slot& s : slots_) {
            if (s.client) return false;
        }
        initialised_ = false;
        // Reservations still in flight now belong to a finished
        // initialisation and will be refused when they commit.
        ++generation_;
    }
    platform::sockets_stop();
    return true;
}

GuardedConnection Registry::Guard(int32_t handle, ThreadCheck check) {
    GuardedConnection g;
    {
        LockGuard l(lock_);
        if (!initialised_) {
            g.status = RAKO_STATUS_NOT_INIT;
            return g;
        }
        if (handle < 0 || handle >= kSlots || !slots_[handle].client) {
            g.status = RAKO_STATUS_FAILED;
            return g;
        }
        g.client = slots_[handle].client;
    }
    const bool applies = check == ThreadCheck::Apply || check == ThreadCheck::Command;
    const bool refused = (check != ThreadCheck::Skip && (g.client->WorkerId() == 0 || on_worker_thread(*g.client))) ||
                         (applies && CallbackScope::HoldsLibraryLock());
    if (refused) {
        g.client.reset();
        g.status = RAKO_STATUS_INVALID_CONTEXT;
        return g;
    }
    if (check == ThreadCheck::Command) {
        if (g.client->Closing()) {
            g.client.reset();
            return g;
        }
        g.callout = CDr3Client::CalloutMark(*g.client);
        if (g.callout.Refused()) {
            g.client.reset();
            g.status = RAKO_STATUS_INVALID_CONTEXT;
            return g;
        }
    }
    g.status = RAKO_STATUS_SUCCESS;
    return g;
}

std::shared_ptr<CDr3Client> Registry::At(int32_t slot) {
    if (slot < 0 || slot >= kSlots) return nullptr;
    LockGuard g(lock_);
    return slots_[slot].client;
}

int32_t Registry::FindByName(const char* name) {
    LockGuard g(lock_);
    for (int i = 0; i < kSlots; ++i) {
        const CDr3Client* c = slots_[i].client.get();
        const char* stored = c ? c->Name() : nullptr;
        if (stored && std::strncmp(stored, name, std::strlen(stored)) == 0) return i;
    }
    return -1;
}

PendingConnection Registry::Reserve(int32_t port) {
    LockGuard g(lock_);
    PendingConnection p(this, RAKO_STATUS_FAILED);
    int pool_index = -1;
    if (port == 0) {
        for (int i = 0; i < pool_size_ && pool_index < 0; ++i) {
            if (!pool_[i].in_use) pool_index = i;
        }
        if (pool_index < 0) return p;
    }
    int slot = -1;
    for (int i = 0; i < kSlots && slot < 0; ++i) {
        if (!slots_[i].client && !slots_[i].reserved) slot = i;
    }
    if (slot < 0) return p;
    if (pool_index >= 0) {
        pool_[pool_index].in_use = true;
        port = pool_[pool_index].port;
    }
    slots_[slot].reserved = true;
    p.status_ = RAKO_STATUS_SUCCESS;
    p.slot_ = slot;
    p.port_ = port;
    p.port_from_pool_ = pool_index >= 0;
    p.generation_ = generation_;
    return p;
}

bool Registry::Commit(PendingConnection& p, const std::shared_ptr<CDr3Client>& client) {
    LockGuard g(lock_);
    if (!initialised_ || p.generation_ != generation_) return false;
    Slot& s = slots_[p.slot_];
    s.reserved = false;
    s.client = client;
    s.port_from_pool = p.port_from_pool_;
    return true;
}

void Registry::Release(PendingConnection& p) {
    LockGuard g(lock_);
    // Nobody else can take a reserved slot, so it is still ours whatever
    // happened meanwhile; the pool is ours only if it was not rebuilt.
    slots_[p.slot_].reserved = false;
    if (p.port_from_pool_ && p.generation_ == generation_) FreePoolPort(p.port_);
}

bool Registry::Remove(int32_t slot, const CDr3Client* client, int32_t port) {
    std::shared_ptr<CDr3Client> removed;  // dropped after the lock is released
    {
        LockGuard g(lock_);
        if (slot < 0 || slot >= kSlots || slots_[slot].client.get() != client) return false;
        removed = std::move(slots_[slot].client);
        if (port != 0 && slots_[slot].port_from_pool) FreePoolPort(port);
        slots_[slot].port_from_pool = false;
    }
    return true;
}

void Registry::Retire(const std::shared_ptr<CDr3Client>& client) {
    if (!CDr3Client::OnWorkerThread()) {
        client->Shutdown();
        return;
    }
    client->Stop();
    LockGuard g(retire_lock_);
    // Threads of earlier retirements that are done are joined here, so that
    // a host closing from callbacks all day keeps no ended threads.
    for (auto it = retiring_.begin(); it != retiring_.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = retiring_.erase(it);
        } else {
            ++it;
        }
    }
    try {
        retiring_.reserve(retiring_.size() + 1);  // no throw once the thread runs
        auto done = std::make_shared<std::atomic<bool>>(false);
        retiring_.push_back(Retiring{std::thread([client, done] {
                                         client->Shutdown();
                                         done->store(true);
                                     }),
                                     done});
    } catch (...) {
        // No thread to wait on: the stopped connection is kept for ever
        // rather than destroyed under its own worker's feet.
        new std::shared_ptr<CDr3Client>(client);
    }
}

void Registry::JoinRetired() {
    std::vector<Retiring> joining;
    {
        LockGuard g(retire_lock_);
        joining.swap(retiring_);
    }
    for (Retiring& r : joining) r.thread.join();
}

void Registry::FreePoolPort(int32_t port) {
    for (int i = 0; i < pool_size_; ++i) {
        if (pool_[i].port == port) pool_[i].in_use = false;
    }
}

}  // namespace rako
