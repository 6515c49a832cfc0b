// Compiled by check_lock_annotations.cmake with clang's -Wthread-safety:
// as it stands it must compile clean, and each RAKO_FAULT_* must be caught,
// so that the library's lock wrappers keep telling the analysis what they do.
#include <condition_variable>

#include "platform/mutex.h"

namespace {

class Guarded {
  public:
    void Set(int v) EXCLUDES(lock_) {
        rako::LockGuard g(lock_);
        value_ = v;
        changed_.notify_all();
    }
    // Waits on a condition variable through the scoped lock.
    int WaitFor(int v) EXCLUDES(lock_) {
        rako::UniqueLock g(lock_);
        while (value_ != v) changed_.wait(g.Native());
        g.unlock();
        g.lock();
        return Held();
    }
    // Taken on one path only, then let go by the scope.
    int Maybe(bool take) EXCLUDES(lock_) {
        rako::UniqueLock g(lock_, std::defer_lock);
        if (!take) return 0;
        g.lock();
        return value_;
    }
    void Command() {
        rako::LockGuard g(command_);
        Step();
    }
#if defined(RAKO_FAULT_UNGUARDED)
    int Peek() { return value_; }
#elif defined(RAKO_FAULT_UNHELD_CALL)
    int Peek() { return Held(); }
#elif defined(RAKO_FAULT_READ_AFTER_UNLOCK)
    int Peek() {
        rako::UniqueLock g(lock_);
        g.unlock();
        return value_;
    }
#elif defined(RAKO_FAULT_UNHELD_RECURSIVE)
    void Peek() { Step(); }
#endif

  private:
    int Held() REQUIRES(lock_) { return value_; }
    void Step() REQUIRES(command_) { ++steps_; }

    rako::Mutex lock_;
    std::condition_variable changed_;
    int value_ GUARDED_BY(lock_) = 0;
    rako::RecursiveMutex command_;
    int steps_ GUARDED_BY(command_) = 0;
};

}  // namespace

int main() {
    Guarded g;
    g.Set(1);
    g.Command();
    return g.WaitFor(1) + g.Maybe(true) == 2 ? 0 : 1;
}
