// One library connection to the responder, closed when it goes out of scope.
#pragma once

#include <cstdint>

#include "RAKO.h"

namespace rako::bench {

class Connection {
  public:
    // Throws when the library does not connect.
    explicit Connection(int port, RAKO_NOTIFY_CB notify = nullptr, uint32_t user_value = 0, RAKO_LOG_CB log = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int32_t Handle() const { return handle_; }

  private:
    int32_t handle_ = -1;
};

// Throws unless a library call returned RAKO_STATUS_SUCCESS.
void expect_success(int32_t status, const char* what);

}  // namespace rako::bench
