// The per-thread error records of one connection: what the last command of
// each host thread on it went wrong with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "RAKO.h"
#include "platform/mutex.h"

namespace rako {

struct ErrorRecord {
    uint32_t command = 0;
    uint32_t status = 0;
    uint32_t length = 0;  // characters in text
    uint32_t muted = 0;   // > 0: the thread's exchanges leave the record alone
    char text[RAKO_ERROR_TEXT_MAX] = {};
};

// A record is made by a thread's first command on the connection and lives
// until that thread ends or the connection is destroyed, whichever comes
// first: hosts that run each command on a thread of its own must not make
// the table grow. Records are found by thread identity in a hash table.
// The table has a lock of its own, held only while a record is read or
// written, so that reading one never waits for a running command (which
// holds the connection lock while it waits for the worker).
class ErrorRecords : public std::enable_shared_from_this<ErrorRecords> {
  public:
    // Clears the calling thread's record, making it if there is none. False
    // when it could not be made: that thread's errors go unrecorded.
    bool Begin() EXCLUDES(lock_);
    // Sets command and status and appends the line and a line feed; nothing
    // without a record or while the record is muted.
    void Note(uint32_t command, uint32_t status, std::string_view line) EXCLUDES(lock_);
    // Copies the calling thread's record; false when it has none.
    [[nodiscard]] bool Read(uint32_t* command, uint32_t* status, char* text, int32_t text_size) EXCLUDES(lock_);
    // Records for threads still alive (those of ended threads are gone).
    size_t Size() EXCLUDES(lock_);

    // While one lives, the calling thread's exchanges do not touch its
    // record (an exchange whose outcome is not the command's).
    class Muted {
      public:
        explicit Muted(ErrorRecords& records);
        ~Muted();
        Muted(const Muted&) = delete;
        Muted& operator=(const Muted&) = delete;

      private:
        ErrorRecords& records_;
    };

  private:
    friend class ThreadState;
    // Called as a thread that made a record here ends.
    void Drop(uint32_t thread) EXCLUDES(lock_);
    ErrorRecord* Find(uint32_t thread) REQUIRES(lock_);

    Mutex lock_;
    std::unordered_map<uint32_t, ErrorRecord> records_ GUARDED_BY(lock_);
};

}  // namespace rako
