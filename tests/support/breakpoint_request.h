// An execution breakpoint request as a host writes one: an expression and
// no command.
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

#include "RAKO.h"

namespace rako::test {

struct BreakpointRequest {
    BKPARM record{};
    uint32_t length = 0;  // bytes in use: the five words, the expression, the empty command
};

inline BreakpointRequest exec_breakpoint(const std::string& expression, uint32_t count = 1) {
    BreakpointRequest r;
    if (expression.size() + 2 > sizeof r.record.szText) throw std::length_error("breakpoint expression too long");
    r.record.eType = BRKTYPE_EXEC;
    r.record.nCount = count;
    r.record.nExprLen = uint32_t(expression.size() + 1);
    r.record.nCmdLen = 1;
    std::memcpy(r.record.szText, expression.c_str(), expression.size() + 1);
    r.length = uint32_t(offsetof(BKPARM, szText)) + r.record.nExprLen + r.record.nCmdLen;
    return r;
}

}  // namespace rako::test
