// Expressions, memory, virtual registers and serial channels while debugging.
#include <array>

#include "RAKO.h"
#include "sim/ide.h"
#include "sim/session/command.h"
#include "sim/session/request.h"
#include "sim/target/expression.h"
#include "sim/target/target_symbols.h"

namespace rako::sim {

namespace {

// Serves expressions, memory, virtual registers and serial channels from the debugger's state. The
// handlers read fixed offsets in the request, check the variable part behind the header and return
// their whole result in the Answer, without sending through ide.out. Failed memory accesses are a
// special case: the Answer is Ok, and the error is marked inside the returned header. The
// expression and register reads share one reply layout, a 12-byte value followed by the text that
// was asked for.
constexpr uint32_t kVsetHeader = 16;  // TVAL and the SSTR's length
// Matches what amem writes: address 8, count 4, failing address 8 and error flag 4 bytes.
constexpr uint32_t kAmemHeader = 24;
// Channel 2, zeros 2 and count 4 bytes, as the serial answers write them.
constexpr uint32_t kSerioHeader = 8;
// The most a read can return: the answer must fit one message.
constexpr uint32_t kMaxRead = wire::kMaxData - wire::kPrefixSize - kAmemHeader;

// Encodes the value as the type vtt, here the register's declared one; calc uses value_to_tval,
// which is given no type.
Bytes tval_bytes(const Value& v, uint32_t vtt) {
    unsigned char t[12];
    value_to_tval_as(v, vtt, t);
    return Bytes(t, t + 12);
}

// The value and the echoed text, cut to fit the answer.
Bytes vset(const Bytes& tval, const std::string& text) {
    Bytes echo = sstr_bytes(text, kPayloadRoom - tval.size());
    ByteWriter w;
    w.Raw(tval.data(), tval.size()).Raw(echo.data(), echo.size());
    return w.Take();
}

Answer calc(Ide& ide, const Request& r) {
    // The text starts behind the 12-byte value, which calc does not read from the request.
    auto text = sstr_at(r.data, 12);
    if (!text) return Answer::Fail(DR_STATUS_FAILED, "Expression reaches beyond the request");
    Debugger& d = ide.debugger;
    Evaluation e = evaluate(*text, TargetSymbols(d.GetMachine(), d.Vtrs()));
    // The evaluator's own status is passed on, so different kinds of failure stay distinguishable
    // to the host.
    if (!e.ok) return Answer::Fail(e.status, "Cannot evaluate '" + *text + "': " + e.error);
    unsigned char t[12];
    value_to_tval(e.value, t);
    return Answer::Ok(vset(Bytes(t, t + 12), *text));
}

// A reader has to go by the last word: it is 1 on failure and 0 otherwise. The failing address
// cannot tell, since it is 0 on success and 0 may be a real address.
Bytes amem(uint64_t address, uint32_t n, bool failed, uint64_t fail_at) {
    ByteWriter w;
    w.U64(address).U32(n).U64(failed ? fail_at : 0).U32(failed ? 1 : 0);
    return w.Take();
}

Answer mem_read(Ide& ide, const Request& r) {
    uint64_t address = r.data.U64(0);
    uint32_t n = r.data.U32(8);
    // Tested before the buffer is made, so that an oversized count never leads to an allocation of
    // that size.
    if (n > kMaxRead)
        return Answer::Fail(DR_STATUS_OUT_OF_RANGE, "At most " + std::to_string(kMaxRead) + " bytes per read");
    Bytes data(n);
    uint64_t fail_at = 0;
    bool ok = ide.debugger.GetMemory().Read(address, n, data.data(), fail_at);
    Bytes answer = amem(address, n, !ok, fail_at);
    // Data follows only after a complete read. A failed one returns the 24-byte header alone,
    // still with the requested count in it, so the count does not prove that data is there.
    if (ok) answer.insert(answer.end(), data.begin(), data.end());
    return Answer::Ok(std::move(answer));
}

Answer mem_write(Ide& ide, const Request& r) {
    uint64_t address = r.data.U64(0);
    uint32_t n = r.data.U32(8);
    // The count comes from the host, and Write takes its bytes from behind the header, so they
    // must all lie within the request.
    if (!r.data.Has(kAmemHeader, n)) return Answer::Fail(DR_STATUS_FAILED, "nBytes reaches beyond the request");
    uint64_t fail_at = 0;
    bool ok = ide.debugger.GetMemory().Write(address, n, r.data.Data() + kAmemHeader, fail_at);
    return Answer::Ok(amem(address, n, !ok, fail_at));
}

Answer vtr_get(Ide& ide, const Request& r) {
    auto name = sstr_at(r.data, 12);
    if (!name) return Answer::Fail(DR_STATUS_FAILED, "Register name reaches beyond the request");
    const VirtualRegister* reg = ide.debugger.Vtrs().Find(*name);
    if (!reg) return Answer::Fail(DR_STATUS_NOT_FOUND, "No virtual register '" + *name + "'");
    return Answer::Ok(vset(tval_bytes(reg->value, reg->type), *name));
}

Answer vtr_set(Ide& ide, const Request& r) {
    auto name = sstr_at(r.data, 12);
    if (!name) return Answer::Fail(DR_STATUS_FAILED, "Register name reaches beyond the request");
    Value v;
    // The value sits at the start of the request, before the name. Its type is judged before the
    // register is looked up, so a bad type is reported even for an unknown name.
    if (!value_from_tval(r.data.Data(), v)) return Answer::Fail(DR_STATUS_FAILED, "The value's type is not a scalar");
    uint32_t status = ide.debugger.Vtrs().Set(*name, v);
    if (status == DR_STATUS_NOT_FOUND) return Answer::Fail(status, "No virtual register '" + *name + "'");
    // Whatever status other than success and not found Set returns is passed on, with the
    // read-only text.
    if (status != DR_STATUS_SUCCESS) return Answer::Fail(status, "Virtual register '" + *name + "' is read-only");
    return Answer::Ok();
}

// Empty means the channel exists; otherwise it holds the refusal for the caller to return.
std::optional<Answer> bad_channel(uint16_t channel) {
    if (SerialChannels::Exists(channel)) return std::nullopt;
    return Answer::Fail(DR_STATUS_OUT_OF_RANGE, "No serial channel " + std::to_string(channel) + " (channels 0 to " +
                                                    std::to_string(SerialChannels::kChannels - 1) + ")");
}

// At most what the request's own length can take back, and at most nCount
// when the client gives one.
Answer serial_get(Ide& ide, const Request& r) {
    // Only the low 16 bits count as the channel: 0x00010002 selects channel 2.
    uint16_t channel = uint16_t(r.data.U32(0));
    if (auto no = bad_channel(channel)) return *no;
    // What is not sent stays in the channel.
    size_t room = r.data.Size() - kSerioHeader;
    // room is the request's size less its header, so the request must hold at least 8 bytes or the
    // unsigned subtraction wraps. The cap keeps header and text within one answer.
    if (room > kPayloadRoom - kSerioHeader) room = kPayloadRoom - kSerioHeader;
    uint32_t wanted = r.data.U32(4);
    // A request of 40 bytes leaves room for 32: a count of 10 takes at most 10, while 0 or 50
    // takes at most 32.
    if (wanted > 0 && wanted < room) room = wanted;
    std::string text = ide.debugger.Serial().Take(channel, room);
    ByteWriter w;
    w.U16(channel).U16(0).U32(uint32_t(text.size())).Raw(text.data(), text.size());
    return Answer::Ok(w.Take());
}

Answer serial_put(Ide& ide, const Request& r) {
    uint16_t channel = uint16_t(r.data.U32(0));
    if (auto no = bad_channel(channel)) return *no;
    uint32_t n = r.data.U32(4);
    if (!r.data.Has(kSerioHeader, n)) return Answer::Fail(DR_STATUS_FAILED, "nCount reaches beyond the request");
    ide.debugger.Serial().Put(channel,
                              std::string_view(reinterpret_cast<const char*>(r.data.Data()) + kSerioHeader, n));
    return Answer::Ok(ByteWriter().U16(channel).U16(0).U32(n).Take());
}

// The expression and memory commands add kMemory to this; registers and serial channels do without
// it.
constexpr unsigned kData = kDebugging | kAwake;

constexpr std::array kCommands{
    CommandEntry{DBG_CALC_EXPRESSION, kVsetHeader, kData | kMemory, calc},
    CommandEntry{DBG_MEM_READ, kAmemHeader, kData | kMemory, mem_read},
    CommandEntry{DBG_MEM_WRITE, kAmemHeader, kData | kMemory, mem_write},
    CommandEntry{DBG_VTR_GET, kVsetHeader, kData, vtr_get},
    CommandEntry{DBG_VTR_SET, kVsetHeader, kData, vtr_set},
    CommandEntry{DBG_SERIAL_GET, kSerioHeader, kData, serial_get},
    CommandEntry{DBG_SERIAL_PUT, kSerioHeader, kData, serial_put},
};

}  // namespace

std::span<const CommandEntry> data_commands() { return kCommands; }

}  // namespace rako::sim
