// What the library keeps for one host thread: the error-record tables it
// has a record in, and a message buffer for its queue reads. Made on the
// thread's first need and ended with the thread through the system's
// per-thread slot, so that a thread calling in from an exit handler or a
// key destructor finds its state intact or makes it anew, never a freed one.
#pragma once

#include <memory>
#include <vector>

#include "RAKO.h"

namespace rako {

class ErrorRecords;

class ThreadState {
  public:
    // The calling thread's; null when it cannot be made.
    static ThreadState* Current();

    // Throws std::bad_alloc when the table cannot be noted.
    void Register(const std::shared_ptr<ErrorRecords>& table);
    // Allocated on first use, so that polling a queue does not allocate
    // 32 KB each time; null when it cannot be.
    DRWIRE_MSG* Message();

    // As the thread ends: takes its record out of each table still alive.
    static void End(void* state);

  private:
    ThreadState();

    uint32_t thread_;
    std::vector<std::weak_ptr<ErrorRecords>> tables_;
    std::unique_ptr<DRWIRE_MSG> message_;
};

}  // namespace rako
