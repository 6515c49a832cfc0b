// The library's locks: std::mutex and std::recursive_mutex as capabilities
// the thread-safety analysis can follow (libstdc++'s carry no attributes),
// with the scoped guards that take them.
#pragma once

#include <mutex>

#include "platform/thread_annotations.h"

namespace rako {

class CAPABILITY("mutex") Mutex {
  public:
    void lock() ACQUIRE() { m_.lock(); }
    void unlock() RELEASE() { m_.unlock(); }
    // For a std::condition_variable's wait, through UniqueLock.
    std::mutex& Native() { return m_; }

  private:
    std::mutex m_;
};

class CAPABILITY("mutex") RecursiveMutex {
  public:
    void lock() ACQUIRE() { m_.lock(); }
    void unlock() RELEASE() { m_.unlock(); }

  private:
    std::recursive_mutex m_;
};

// Holds m for its scope.
template <class M>
class SCOPED_CAPABILITY LockGuard {
  public:
    explicit LockGuard(M& m) ACQUIRE(m) : m_(m) { m_.lock(); }
    ~LockGuard() RELEASE() { m_.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

  private:
    M& m_;
};

// Holds a Mutex that may be let go and taken again within the scope, and
// that a std::condition_variable waits on (Native()).
class SCOPED_CAPABILITY UniqueLock {
  public:
    explicit UniqueLock(Mutex& m) ACQUIRE(m) : lock_(m.Native()) {}
    UniqueLock(Mutex& m, std::defer_lock_t) EXCLUDES(m) : lock_(m.Native(), std::defer_lock) {}
    ~UniqueLock() RELEASE() {}
    UniqueLock(const UniqueLock&) = delete;
    UniqueLock& operator=(const UniqueLock&) = delete;
    void lock() ACQUIRE() { lock_.lock(); }
    void unlock() RELEASE() { lock_.unlock(); }
    std::unique_lock<std::mutex>& Native() { return lock_; }

  private:
    std::unique_lock<std::mutex> lock_;
};

}  // namespace rako
