/*
 * Turns library status codes into exceptions around opening a connection.
 */
#include "connection.h"

#include <stdexcept>
#include <string>

namespace rako::bench {

void expect_success(int32_t status, const char* what) {
    if (status != RAKO_STATUS_SUCCESS)
        throw std::runtime_error(std::string(what) + " returned " + std::to_string(status));
}

Connection::Connection(int port, RAKO_NOTIFY_CB notify, uint32_t user_value, RAKO_LOG_CB log) {
    int32_t p = port;
    expect_success(
        RAKO_OpenConnection(nullptr, &handle_, &p, nullptr, RAKO_MODE_NORMAL, notify, user_value, nullptr, 0, log),
        "RAKO_OpenConnection");
}

// A failed open throws from the constructor, so this destructor never runs for a connection that
// was not opened.
Connection::~Connection() { RAKO_CloseConnection(handle_, 0); }

}  // namespace rako::bench
