#include "debug_requests.h"

#include <cstring>
#include <string>

namespace rako::tester {

namespace {
constexpr size_t kVsetStringOffset = offsetof(VSET, str);       // 12
constexpr size_t kVsetTextOffset = kVsetStringOffset + 4;       // 16
constexpr size_t kBreakpointTextArea = sizeof(BKPARM::szText);  // 1024

Refusal<DebugField> refuse(const char* message, DebugField focus) { return {message, focus}; }

// A VSET with the value words given and the text as its string.
RequestRecord value_request(uint32_t code, int32_t handle, const std::string& text,
                            const ExpressionValueBlock& value = {}) {
    RequestRecord record = command_request(code, handle);
    for (int i = 0; i < 3; ++i) write_word(record, 4 * size_t(i), value.words[i]);
    write_word(record, kVsetStringOffset, static_cast<uint32_t>(text.size()));
    std::memcpy(record.data + kVsetTextOffset, text.data(), text.size());
    record.length = static_cast<uint32_t>(kVsetTextOffset + text.size() + 1);
    return record;
}

void write_address(RequestRecord& record, size_t offset, uint64_t address) {
    write_word(record, offset, static_cast<uint32_t>(address));
    write_word(record, offset + 4, static_cast<uint32_t>(address >> 32));
}

DebugRequest memory_request(uint32_t code, int32_t handle, const MemoryAddress& address, bool pattern) {
    if (!address.IsSet()) return refuse(kAddressNotSet, DebugField::Expression);
    RequestRecord record = command_request(code, handle);
    write_address(record, offsetof(AMEM, nAddr), address.low);
    write_word(record, offsetof(AMEM, nBytes), kMemoryBytes);
    if (pattern) {
        for (uint32_t i = 0; i < kMemoryBytes; ++i)
            record.data[offsetof(AMEM, aBytes) + i] = static_cast<unsigned char>(i);
    }
    record.length = kMemoryRequestLength;
    return record;
}

// A 40-byte address record with the flags word and the address at their offsets.
DebugRequest address_request(uint32_t code, int32_t handle, const MemoryAddress& address, size_t flags_at,
                             uint32_t flags, size_t address_at) {
    if (!address.IsSet()) return refuse(kAddressNotSet, DebugField::Expression);
    RequestRecord record = command_request(code, handle);
    write_word(record, flags_at, flags);
    write_address(record, address_at, address.Full());
    record.length = 40;
    return record;
}
}  // namespace

QString address_label_text(const MemoryAddress& address) { return QString::asprintf("Addr := 0x%08X", address.low); }

DebugRequest expression_request(int32_t handle, const QString& expression) {
    if (expression.isEmpty()) return refuse(kBadExpression, DebugField::Expression);
    return value_request(DBG_CALC_EXPRESSION, handle, " " + field_bytes(expression, kExpressionTaken));
}

DebugRequest memory_read_request(int32_t handle, const MemoryAddress& address) {
    return memory_request(DBG_MEM_READ, handle, address, false);
}
DebugRequest memory_write_request(int32_t handle, const MemoryAddress& address) {
    return memory_request(DBG_MEM_WRITE, handle, address, true);
}
DebugRequest file_line_request(int32_t handle, const MemoryAddress& address) {
    return address_request(DBG_ADR_TOFILELINE, handle, address, offsetof(ADRMTFL, nFlags), 1, offsetof(ADRMTFL, nAdr));
}
DebugRequest show_code_request(int32_t handle, const MemoryAddress& address) {
    return address_request(DBG_ADR_SHOWCODE, handle, address, offsetof(iSHOWSYNC, nFlags), 3,
                           offsetof(iSHOWSYNC, nAdr));
}

DebugRequest register_get_request(int32_t handle, const QString& name) {
    if (name.isEmpty()) return refuse(kNoRegisterName, DebugField::RegisterName);
    return value_request(DBG_VTR_GET, handle, name.toStdString());
}

DebugRequest register_value_request(int32_t handle, const QString& value) {
    if (value.isEmpty()) return refuse(kNoRegisterValue, DebugField::RegisterValue);
    return value_request(DBG_CALC_EXPRESSION, handle, value.toStdString());
}

DebugRequest register_set_request(int32_t handle, const QString& name, const ExpressionValueBlock& value) {
    if (name.isEmpty()) return refuse(kNoRegisterName, DebugField::RegisterName);
    return value_request(DBG_VTR_SET, handle, name.toStdString(), value);
}

RequestRecord enumeration_request(uint32_t code, int32_t handle, uint32_t flags) {
    RequestRecord record = command_request(code, handle);
    write_word(record, 0, flags);
    record.length = 32;
    return record;
}

DebugRequest breakpoint_request(int32_t handle, const BreakpointFields& fields) {
    if (!has_non_blank(fields.expression.left(kBreakpointExpressionTaken)))
        return refuse(kNoBreakpointExpression, DebugField::BreakpointExpression);
    const std::string expression = field_bytes(fields.expression, kBreakpointExpressionTaken);
    const uint32_t type = static_cast<uint32_t>(fields.type_selection + 1);

    uint32_t access_size = 0;
    if (type >= BRKTYPE_READ && type <= BRKTYPE_READWRITE) {
        const QString text = fields.access_size.left(kAccessSizeTaken);
        if (!has_non_blank(text)) return refuse(kNoAccessSize, DebugField::AccessSize);
        if (!read_decimal(text, access_size)) return refuse(kBadAccessSize, DebugField::AccessSize);
    }
    uint32_t count = 1;
    const QString count_text = fields.count.left(kCountTaken);
    if (has_non_blank(count_text) && !read_decimal(count_text, count)) return refuse(kBadCount, DebugField::Count);
    const QString command_text = fields.command.left(kCommandTaken);
    std::string command = has_non_blank(command_text) ? command_text.toStdString() : std::string();
    // Both texts and their NULs share the text area; a long command gives way.
    command.resize(std::min(command.size(), kBreakpointTextArea - expression.size() - 2));

    RequestRecord record = command_request(DBG_CREATE_BP, handle);
    write_word(record, offsetof(BKPARM, eType), type);
    write_word(record, offsetof(BKPARM, nCount), count);
    write_word(record, offsetof(BKPARM, nAccSize), access_size);
    write_word(record, offsetof(BKPARM, nExprLen), static_cast<uint32_t>(expression.size() + 1));
    write_word(record, offsetof(BKPARM, nCmdLen), static_cast<uint32_t>(command.size() + 1));
    unsigned char* text = record.data + offsetof(BKPARM, szText);
    std::memcpy(text, expression.data(), expression.size());
    std::memcpy(text + expression.size() + 1, command.data(), command.size());
    record.length = kBreakpointRequestLength;
    return record;
}

RequestRecord breakpoint_change_request(int32_t handle, uint32_t change, uint32_t tick_mark) {
    RequestRecord record = command_request(DBG_CHANGE_BP, handle);
    write_word(record, offsetof(BKCHG, eChange), change);
    write_word(record, offsetof(BKCHG, nTickMark), tick_mark);
    record.length = kBreakpointChangeLength;
    return record;
}

}  // namespace rako::tester
