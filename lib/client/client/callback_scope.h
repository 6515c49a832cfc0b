// Which of the host's callbacks the calling thread is running inside. A
// call the host makes from there must not wait for the thread itself, nor
// for a lock the library holds around the callback: such calls are refused
// or made not to wait.
#pragma once

namespace rako {

enum class CallbackKind {
    // Notification and loss of connection: on the worker thread, no
    // library lock held.
    Notification,
    // Build output and progress: on the commanding thread, inside the
    // command, which holds the connection lock.
    Command,
    // The traffic log's callback: on any thread, under the log lock.
    Log,
};

// Marks the calling thread as inside one callback for its lifetime; scopes
// nest (a notification callback may run a command on another connection).
class CallbackScope {
  public:
    explicit CallbackScope(CallbackKind kind);
    ~CallbackScope();
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

    // Inside any callback.
    static bool Inside();
    // Inside a build-output, progress or log callback, where the thread holds
    // a connection lock or a log lock: no command, close or shut-down may
    // start there, and nothing there may wait for another thread.
    static bool HoldsLibraryLock();
    // Inside a log callback: log entries made there are dropped, as writing
    // them would need a log lock while one is held.
    static bool InsideLog();

  private:
    CallbackKind kind_;
};

}  // namespace rako
