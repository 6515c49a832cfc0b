// The two callbacks the tester registers with every connection. They run on
// the command thread or on a library worker thread, only build a block and
// send it to the main dialog, and never touch a window.
#pragma once

#include <cstdint>

#include "RAKO.h"

namespace rako::tester {

void RAKO_CALL tester_notify_callback(uint32_t user_value, int32_t type, void* data);
void RAKO_CALL tester_log_callback(const char* text, int32_t length);

}  // namespace rako::tester
