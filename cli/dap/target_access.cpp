/*
 * Gives the adapter typed access to the target: expressions, call stack, registers, memory,
 * breakpoints and serial output. The functions build the library's request structures, clear them
 * first where fields stay unset, and let ide.Check throw when a call fails. Memory is moved in
 * pieces that fit one message. A bad address reported inside a memory answer is no exception: it
 * ends the transfer, and the caller learns how far it got.
 */
#include "target_access.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace rako::dap {

namespace {

// A read's answer (AMEM header and data) fits one message behind its
// prefix; a write's request fits one message.
constexpr size_t kReadPiece = DRWIRE_MAX_DATA - DRWIRE_PREFIX_SIZE - offsetof(AMEM, aBytes);
// Larger than a read piece by DRWIRE_PREFIX_SIZE, because a request has no prefix.
constexpr size_t kWritePiece = DRWIRE_MAX_DATA - offsetof(AMEM, aBytes);
constexpr int32_t kStackSlots = 256;
constexpr size_t kSerialRoom = DRWIRE_MAX_DATA - DRWIRE_PREFIX_SIZE - offsetof(SERIO, aBytes);

}  // namespace

TVAL evaluate(IdeLink& ide, const std::string& expression) {
    VSET v;
    std::memset(&v, 0, sizeof v);
    // The >= leaves room for the terminating zero, which the copy below includes but nLen does not
    // count.
    if (expression.size() >= sizeof v.str.szStr)
        throw RequestError("the expression is longer than " + std::to_string(sizeof v.str.szStr - 1) + " characters");
    v.str.nLen = int32_t(expression.size());
    std::memcpy(v.str.szStr, expression.c_str(), expression.size() + 1);
    ide.Check(RAKO_DBG_CALC_EXPRESSION(ide.Handle(), &v, uint32_t(sizeof v)), "evaluating '" + expression + "'");
    // The library puts the result into the same structure that carried the expression.
    return v.val;
}

std::vector<Frame> call_stack(IdeLink& ide) {
    iSTACKENUM req;
    std::memset(&req, 0, sizeof req);
    std::vector<STACKENUM> slots(kStackSlots);
    // Goes in as the capacity of slots and comes back as the number of frames.
    int32_t count = kStackSlots;
    ide.Check(RAKO_DBG_ENUM_STACK(ide.Handle(), &req, slots.data(), &count), "listing the call stack");
    std::vector<Frame> frames;
    // The second test keeps the loop inside slots whatever count comes back; at most kStackSlots
    // frames are returned.
    for (int32_t i = 0; i < count && i < kStackSlots; ++i)
        frames.push_back({slots[size_t(i)].nAdr, slots[size_t(i)].nRetAdr});
    return frames;
}

std::vector<cli::VirtualRegister> virtual_registers(IdeLink& ide) {
    std::vector<cli::VirtualRegister> regs;
    ide.Check(cli::read_virtual_registers(ide.Handle(), regs), "listing the virtual registers");
    return regs;
}

// The result may be shorter than count and is empty when the first address cannot be read, so
// callers must look at its size. Only a failed call throws.
std::vector<unsigned char> read_memory(IdeLink& ide, uint64_t address, size_t count) {
    std::vector<unsigned char> out;
    std::vector<unsigned char> buf(offsetof(AMEM, aBytes) + kReadPiece);
    while (out.size() < count) {
        const uint64_t at = address + out.size();
        // A count of two pieces plus 10 bytes takes three calls, the last one for 10.
        const uint32_t n = uint32_t(std::min(kReadPiece, count - out.size()));
        std::memset(buf.data(), 0, offsetof(AMEM, aBytes));
        AMEM* m = reinterpret_cast<AMEM*>(buf.data());
        m->nAddr = at;
        m->nBytes = n;
        ide.Check(RAKO_DBG_MEM_READ(ide.Handle(), m, uint32_t(offsetof(AMEM, aBytes) + n)),
                  "reading memory at " + cli::hex_address(at));
        if (m->nErr != 0) {
            // The bytes before the failing address, read again on their own.
            const uint64_t bad = m->nErrAddr;
            // Reading 0x100 bytes at 0x1000 with a failure at 0x1040 reads the 0x40 bytes before
            // it again. The repeated read is always shorter than the failed one, so the recursion
            // ends. A failure at the very first byte leaves nothing to add.
            if (bad > at && bad < at + n) {
                std::vector<unsigned char> head = read_memory(ide, at, size_t(bad - at));
                out.insert(out.end(), head.begin(), head.end());
            }
            break;
        }
        // An answer with fewer bytes than asked for ends the readable part.
        const uint32_t got = std::min<uint32_t>(m->nBytes, n);
        out.insert(out.end(), buf.begin() + offsetof(AMEM, aBytes), buf.begin() + offsetof(AMEM, aBytes) + got);
        if (got < n) break;
    }
    return out;
}

WriteOutcome write_memory(IdeLink& ide, uint64_t address, const std::vector<unsigned char>& bytes) {
    WriteOutcome w;
    std::vector<unsigned char> buf(offsetof(AMEM, aBytes) + kWritePiece);
    while (w.written < bytes.size()) {
        const uint64_t at = address + w.written;
        const uint32_t n = uint32_t(std::min(kWritePiece, bytes.size() - w.written));
        std::memset(buf.data(), 0, offsetof(AMEM, aBytes));
        AMEM* m = reinterpret_cast<AMEM*>(buf.data());
        m->nAddr = at;
        m->nBytes = n;
        std::memcpy(buf.data() + offsetof(AMEM, aBytes), bytes.data() + w.written, n);
        ide.Check(RAKO_DBG_MEM_WRITE(ide.Handle(), m, uint32_t(offsetof(AMEM, aBytes) + n)),
                  "writing memory at " + cli::hex_address(at));
        // written counts only the pieces finished before this one; bytes of the failing piece that
        // lie before failed_at are not included.
        if (m->nErr != 0) {
            w.failed_at = m->nErrAddr;
            return w;
        }
        w.written += n;
    }
    return w;
}

BreakpointInfo breakpoint_of(const BKRSP& rsp) { return {rsp.nTickMark, rsp.nAddress, rsp.bEnabled != 0}; }

BreakpointInfo create_breakpoint(IdeLink& ide, const BreakpointRequest& r) {
    BKPARM bp;
    std::memset(&bp, 0, sizeof bp);
    // Both strings share szText, each with its terminating zero: "main" with an empty command
    // needs 5 + 1 = 6 bytes.
    if (r.expression.size() + 1 + r.command.size() + 1 > sizeof bp.szText)
        throw RequestError("the breakpoint's expression and command are longer than " +
                           std::to_string(sizeof bp.szText - 2) + " characters");
    bp.eType = r.type;
    bp.nCount = r.count;
    bp.nAccSize = r.access_size;
    bp.nExprLen = uint32_t(r.expression.size() + 1);
    bp.nCmdLen = uint32_t(r.command.size() + 1);
    std::memcpy(bp.szText, r.expression.c_str(), r.expression.size() + 1);
    // The command starts right behind the expression's zero, and both lengths above count their
    // zeros.
    std::memcpy(bp.szText + r.expression.size() + 1, r.command.c_str(), r.command.size() + 1);
    BKRSP rsp;
    std::memset(&rsp, 0, sizeof rsp);
    uint32_t len = sizeof rsp;
    ide.Check(RAKO_DBG_CREATE_BP(ide.Handle(), &bp, uint32_t(sizeof bp), &rsp, &len),
              "setting a breakpoint at '" + r.expression + "'");
    return breakpoint_of(rsp);
}

void delete_breakpoint(IdeLink& ide, uint32_t tick) {
    BKCHG c;
    std::memset(&c, 0, sizeof c);
    c.eChange = CHG_KILLBP;
    c.nTickMark = tick;
    BKRSP rsp;
    uint32_t len = sizeof rsp;
    // The result is kept rather than passed straight to Check, because one kind of failure is
    // accepted below.
    int32_t r = RAKO_DBG_CHANGE_BP(ide.Handle(), &c, uint32_t(sizeof c), &rsp, &len);
    // Gone already (deleted in the IDE) is what was wanted.
    if (r == RAKO_STATUS_COMMAND_ERROR && ide.LastStatus() == DR_STATUS_BP_NOTFOUND) return;
    ide.Check(r, "removing a breakpoint");
}

std::string serial_read(IdeLink& ide, uint16_t channel) {
    std::vector<unsigned char> buf(offsetof(SERIO, aBytes) + kSerialRoom, 0);
    SERIO* s = reinterpret_cast<SERIO*>(buf.data());
    s->nChannel = channel;
    s->nCount = 0;  // as many as the buffer takes
    ide.Check(RAKO_DBG_SERIAL_GET(ide.Handle(), s, uint32_t(buf.size())),
              "reading serial channel " + std::to_string(channel));
    // nCount now holds the answer's count, limited here to the room in the buffer.
    const size_t n = std::min<size_t>(s->nCount, kSerialRoom);
    // Built with an explicit length, so zero bytes in the serial data are kept.
    return std::string(reinterpret_cast<const char*>(buf.data() + offsetof(SERIO, aBytes)), n);
}

}  // namespace rako::dap
