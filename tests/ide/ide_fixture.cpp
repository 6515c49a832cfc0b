#include "ide_fixture.h"

#include "protocol/wire.h"

namespace rako::test {

Notifications* Notifications::current = nullptr;

void RAKO_CALL Notifications::Callback(uint32_t user, int32_t type, void* data) {
    Notifications* n = current;
    if (!n) return;
    Bytes b;
    if (type == RAKO_CB_DISCONNECTED) {
        b = u32le(uint32_t(*static_cast<int32_t*>(data)));
    } else {
        b = bytes_of(*static_cast<DRWIRE_MSG*>(data));
    }
    std::lock_guard<std::mutex> g(n->mu);
    n->seen.emplace_back(type, std::move(b));
    n->users.push_back(user);
}

}  // namespace rako::test
