// The Debug page's requests, built from the texts of its fields and the
// page's memory address.
#pragma once

#include <QString>
#include <cstdint>

#include "notifications.h"
#include "page_request.h"

namespace rako::tester {

enum class DebugField { None, Expression, RegisterName, RegisterValue, BreakpointExpression, AccessSize, Count };

inline constexpr qsizetype kExpressionTaken = 252;
inline constexpr qsizetype kBreakpointExpressionTaken = 255;
inline constexpr qsizetype kAccessSizeTaken = 61;
inline constexpr qsizetype kCountTaken = 61;
inline constexpr qsizetype kCommandTaken = 253;

inline constexpr uint32_t kMemoryBytes = 128;
// The AMEM head, the bytes and one further zero byte.
inline constexpr uint32_t kMemoryRequestLength = 24 + kMemoryBytes + 1;
inline constexpr uint32_t kBreakpointRequestLength = 1044;
inline constexpr uint32_t kBreakpointChangeLength = 40;

inline constexpr char kBadExpression[] = "Bad or missing Expression";
inline constexpr char kExpressionFailed[] = "Calc Expression failed (possible bad expression?)";
inline constexpr char kAddressNotSet[] = "Memory Address not set";
inline constexpr char kNoRegisterName[] = "No VTR name specified";
inline constexpr char kNoRegisterValue[] = "VTR value not specified or invalid";
inline constexpr char kRegisterValueFailed[] = "Calc Expression failed (possible VTR value invalid?)";
inline constexpr char kNoBreakpointExpression[] = "Breakpoint expression required!";
inline constexpr char kNoAccessSize[] = "Access size required!";
inline constexpr char kBadAccessSize[] = "Invalid Access size!";
inline constexpr char kBadCount[] = "Invalid Count!";

using DebugRequest = PageRequest<DebugField>;

// The address of the last successful evaluation; both words all ones: not set.
struct MemoryAddress {
    uint32_t low = 0xFFFFFFFFu;
    uint32_t high = 0xFFFFFFFFu;
    bool IsSet() const { return !(low == 0xFFFFFFFFu && high == 0xFFFFFFFFu); }
    uint64_t Full() const { return uint64_t(high) << 32 | low; }
};

// The address label's texts.
QString address_label_text(const MemoryAddress& address);  // "Addr := 0x%08X" with the low word
inline constexpr char kAddressLabelAtStart[] = "MemAddr := <invalid>";
inline constexpr char kAddressLabelFailed[] = "Result := <invalid>";

// "CalcExpr.": a VSET whose string is a blank and the expression.
DebugRequest expression_request(int32_t handle, const QString& expression);
// The memory commands need a set address: Read and Write use its low word,
// Map File/Line and Asm/Hll Code both words.
DebugRequest memory_read_request(int32_t handle, const MemoryAddress& address);
DebugRequest memory_write_request(int32_t handle, const MemoryAddress& address);
DebugRequest file_line_request(int32_t handle, const MemoryAddress& address);
DebugRequest show_code_request(int32_t handle, const MemoryAddress& address);

// "Read VTR": a VSET naming the register as typed.
DebugRequest register_get_request(int32_t handle, const QString& name);
// "Write VTR" first evaluates the value field as typed (no blank in front)...
DebugRequest register_value_request(int32_t handle, const QString& value);
// ...then sets the register to that value.
DebugRequest register_set_request(int32_t handle, const QString& name, const ExpressionValueBlock& value);

// The 32-byte iSTACKENUM / iVTRENUM of the enumerations: DBG_ENUM_STACK,
// DBG_ENUM_VTR without values, DBG_ENUM_VTR with values.
RequestRecord enumeration_request(uint32_t code, int32_t handle, uint32_t flags);

struct BreakpointFields {
    QString expression;
    int32_t type_selection = 0;  // the type combo's item, -1 for text typed into it
    QString access_size;
    QString count;
    QString command;
};
// "Create Breakpoint": a 1044-byte BKPARM.
DebugRequest breakpoint_request(int32_t handle, const BreakpointFields& fields);
// "Delete", "Enable", "Disable": a 40-byte BKCHG for the breakpoint's tick mark.
RequestRecord breakpoint_change_request(int32_t handle, uint32_t change, uint32_t tick_mark);

}  // namespace rako::tester
