#include "client/thread_state.h"

#include <new>

#include "client/error_records.h"
#include "platform/platform.h"

namespace rako {

namespace {

platform::ThreadSlot& slot() {
    // Never destroyed: threads may end after static destruction.
    static auto* s = new platform::ThreadSlot(&ThreadState::End);
    return *s;
}

}  // namespace

ThreadState::ThreadState() : thread_(platform::current_thread_id()) {}

ThreadState* ThreadState::Current() {
    if (auto* mine = static_cast<ThreadState*>(slot().Get())) return mine;
    auto* made = new (std::nothrow) ThreadState;
    if (!made || !slot().Set(made)) {
        delete made;
        return nullptr;
    }
    return made;
}

void ThreadState::Register(const std::shared_ptr<ErrorRecords>& table) {
    // Tables of destroyed connections go first, so the list stays as long
    // as the connections this thread uses.
    std::erase_if(tables_, [](const std::weak_ptr<ErrorRecords>& t) { return t.expired(); });
    tables_.push_back(table);
}

DRWIRE_MSG* ThreadState::Message() {
    if (!message_) message_.reset(new (std::nothrow) DRWIRE_MSG);
    return message_.get();
}

void ThreadState::End(void* state) {
    auto* mine = static_cast<ThreadState*>(state);
    for (const auto& t : mine->tables_)
        if (auto table = t.lock()) table->Drop(mine->thread_);
    delete mine;
}

}  // namespace rako
