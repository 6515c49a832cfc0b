// The codes a complex command waits for, registered with the connection
// for the lifetime of the object, so that no way out of a command leaves
// them set.
#pragma once

#include <span>

#include "client/client.h"
#include "commands/command.h"

namespace rako::commands {

class AwaitedCodes {
  public:
    // DR_MSGBOX_MSG, then the code of each watch.
    AwaitedCodes(CDr3Client& client, std::span<const Watch> watches) : client_(client) {
        client_.AwaitCode(DR_MSGBOX_MSG);
        for (const Watch& w : watches) client_.AwaitCode(w.code);
    }
    ~AwaitedCodes() { client_.ClearAwaitedCodes(); }
    AwaitedCodes(const AwaitedCodes&) = delete;
    AwaitedCodes& operator=(const AwaitedCodes&) = delete;

  private:
    CDr3Client& client_;
};

}  // namespace rako::commands
