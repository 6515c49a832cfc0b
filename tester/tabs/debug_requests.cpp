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
    RequestRecord record = CommandRequest(code, handle);
    for (int i = 0; i < 3; ++i) WriteWord(record, 4 * size_t(i), value.words[i]);
    WriteWord(record, kVsetStringOffset, static_cast<uint32_t>(text.size()));
    std::memcpy(record.data + kVsetTextOffset, text.data(), text.size());
    record.length = static_cast<uint32_t>(kVsetTextOffset + text.size() + 1);
    return record;
}

void write_address(RequestRecord& record, size_t offset, uint64_t address) {
    WriteWord(record, offset, static_cast<uint32_t>(address));
    WriteWord(record, offset + 4, static_cast<uint32_t>(address >> 32));
}

DebugRequest memory_request(uint32_t code, int32_t handle, const MemoryAddress& address, bool pattern) {
    if (!address.IsSet()) return refuse(kAddressNotSet, DebugField::Expression);
    RequestRecord record = CommandRequest(code, handle);
    write_address(record, offsetof(AMEM, nAddr), address.low);
    WriteWord(record, offsetof(AMEM, nBytes), kMemoryBytes);
    if (pattern) {
        for (uint32_t i = 0; i < kMemoryBytes; ++i)
            record.data[offsetof(AMEM, aBytes) + i] = static_cast<unsigned char>(i);
    }
    record.length = kMemoryRequestLength;
    return record;
}

// A 40-byte address record with the flags word and the address at their offsets.
DebugRequest address_request(uint32_t code, int32_t handle, const MemoryAddress& address, size_t flagsAt,
                             uint32_t flags, size_t addressAt) {
    if (!address.IsSet()) return refuse(kAddressNotSet, DebugField::Expression);
    RequestRecord record = CommandRequest(code, handle);
    WriteWord(record, flagsAt, flags);
    write_address(record, addressAt, address.Full());
    record.length = 40;
    return record;
}
}  // namespace

QString AddressLabelText(const MemoryAddress& address) { return QString::asprintf("Addr := 0x%08X", address.low); }

DebugRequest ExpressionRequest(int32_t handle, const QString& expression) {
    if (expression.isEmpty()) return refuse(kBadExpression, DebugField::Expression);
    return value_request(DBG_CALC_EXPRESSION, handle, " " + FieldBytes(expression, kExpressionTaken));
}

DebugRequest MemoryReadRequest(int32_t handle, const MemoryAddress& address) {
    return memory_request(DBG_MEM_READ, handle, address, false);
}
DebugRequest MemoryWriteRequest(int32_t handle, const MemoryAddress& address) {
    return memory_request(DBG_MEM_WRITE, handle, address, true);
}
DebugRequest FileLineRequest(int32_t handle, const MemoryAddress& address) {
    return address_request(DBG_ADR_TOFILELINE, handle, address, offsetof(ADRMTFL, nFlags), 1, offsetof(ADRMTFL, nAdr));
}
DebugRequest ShowCodeRequest(int32_t handle, const MemoryAddress& address) {
    return address_request(DBG_ADR_SHOWCODE, handle, address, offsetof(iSHOWSYNC, nFlags), 3,
                           offsetof(iSHOWSYNC, nAdr));
}

DebugRequest RegisterGetRequest(int32_t handle, const QString& name) {
    if (name.isEmpty()) return refuse(kNoRegisterName, DebugField::RegisterName);
    return value_request(DBG_VTR_GET, handle, name.toStdString());
}

DebugRequest RegisterValueRequest(int32_t handle, const QString& value) {
    if (value.isEmpty()) return refuse(kNoRegisterValue, DebugField::RegisterValue);
    return value_request(DBG_CALC_EXPRESSION, handle, value.toStdString());
}

DebugRequest RegisterSetRequest(int32_t handle, const QString& name, const ExpressionValueBlock& value) {
    if (name.isEmpty()) return refuse(kNoRegisterName, DebugField::RegisterName);
    return value_request(DBG_VTR_SET, handle, name.toStdString(), value);
}

RequestRecord EnumerationRequest(uint32_t code, int32_t handle, uint32_t flags) {
    RequestRecord record = CommandRequest(code, handle);
    WriteWord(record, 0, flags);
    record.length = 32;
    return record;
}

DebugRequest BreakpointRequest(int32_t handle, const BreakpointFields& fields) {
    if (!HasNonBlank(fields.expression.left(kBreakpointExpressionTaken)))
        return refuse(kNoBreakpointExpression, DebugField::BreakpointExpression);
    const std::string expression = FieldBytes(fields.expression, kBreakpointExpressionTaken);
    const uint32_t type = static_cast<uint32_t>(fields.typeSelection + 1);

    uint32_t accessSize = 0;
    if (type >= BRKTYPE_READ && type <= BRKTYPE_READWRITE) {
        const QString text = fields.accessSize.left(kAccessSizeTaken);
        if (!HasNonBlank(text)) return refuse(kNoAccessSize, DebugField::AccessSize);
        if (!ReadDecimal(text, accessSize)) return refuse(kBadAccessSize, DebugField::AccessSize);
    }
    uint32_t count = 1;
    const QString countText = fields.count.left(kCountTaken);
    if (HasNonBlank(countText) && !ReadDecimal(countText, count)) return refuse(kBadCount, DebugField::Count);
    const QString commandText = fields.command.left(kCommandTaken);
    std::string command = HasNonBlank(commandText) ? commandText.toStdString() : std::string();
    // Both texts and their NULs share the text area; a long command gives way.
    command.resize(std::min(command.size(), kBreakpointTextArea - expression.size() - 2));

    RequestRecord record = CommandRequest(DBG_CREATE_BP, handle);
    WriteWord(record, offsetof(BKPARM, eType), type);
    WriteWord(record, offsetof(BKPARM, nCount), count);
    WriteWord(record, offsetof(BKPARM, nAccSize), accessSize);
    WriteWord(record, offsetof(BKPARM, nExprLen), static_cast<uint32_t>(expression.size() + 1));
    WriteWord(record, offsetof(BKPARM, nCmdLen), static_cast<uint32_t>(command.size() + 1));
    unsigned char* text = record.data + offsetof(BKPARM, szText);
    std::memcpy(text, expression.data(), expression.size());
    std::memcpy(text + expression.size() + 1, command.data(), command.size());
    record.length = kBreakpointRequestLength;
    return record;
}

RequestRecord BreakpointChangeRequest(int32_t handle, uint32_t change, uint32_t tickMark) {
    RequestRecord record = CommandRequest(DBG_CHANGE_BP, handle);
    WriteWord(record, offsetof(BKCHG, eChange), change);
    WriteWord(record, offsetof(BKCHG, nTickMark), tickMark);
    record.length = kBreakpointChangeLength;
    return record;
}

}  // namespace rako::tester
