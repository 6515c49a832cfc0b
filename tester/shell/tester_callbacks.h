// The two callbacks the tester registers with every connection. They run on
// the command thread or on a library worker thread, only build a block and
// send it to the main dialog, and never touch a window.
#pragma once

#include <cstdint>

#include "RAKO.h"

namespace rako::tester {

void RAKO_CALL TesterNotifyCallback(uint32_t userValue, int32_t type, void* data);
void RAKO_CALL TesterLogCallback(const char* text, int32_t length);

}  // namespace rako::tester
