// Lists sent as START, one item per entry, END: groups, a group's files,
// the call stack, virtual registers and symbols.
#include <array>
#include <cstring>

#include "RAKO.h"
#include "sim/ide.h"
#include "sim/session/command.h"
#include "sim/session/request.h"

namespace rako::sim {

namespace {

// Answers the list requests by building every item record first and then sending them framed by a
// START and an END message. Each handler collects its records from the project or the debugger and
// passes them to send_list with its three message codes. Building first means that a refusal,
// which only the file list can give, happens before START has gone out. A host therefore does not
// see a list broken off by a refusal.
struct ListCodes {
    uint32_t start, item, end;
};

// An empty list still sends START and END. Chaos may put an unrelated notification before an item,
// so a host must not take every message after START for an entry.
void send_list(Ide& ide, ListCodes codes, const std::vector<Bytes>& items) {
    ide.out.Send(item_msg(codes.start, DR_STATUS_SUCCESS, {}));
    for (const auto& i : items) {
        ide.chaos.MaybeNotify(ide.out, false);
        ide.out.Send(item_msg(codes.item, DR_STATUS_SUCCESS, i));
    }
    ide.out.Send(item_msg(codes.end, DR_STATUS_SUCCESS, {}));
}

Answer groups(Ide& ide, const Request&) {
    std::vector<Bytes> items;
    for (const auto& g : ide.project->groups) items.push_back(sstr_bytes(g.name));
    send_list(ide, {PRJ_ENUM_GROUPS_START, PRJ_ENUM_GROUPS_ENU, PRJ_ENUM_GROUPS_END}, items);
    return Answer::Ok();
}

Answer files(Ide& ide, const Request& r) {
    auto name = sstr_at(r.data, 0);
    if (!name) return Answer::Fail(DR_STATUS_FAILED, "Group name reaches beyond the request");
    const Group* g = ide.project->FindGroup(*name);
    if (!g) return Answer::Fail(DR_STATUS_NOT_FOUND, "No group '" + *name + "'");
    std::vector<Bytes> items;
    // Excluded files are listed too, so this list can be longer than the number that
    // PRJ_ACTIVE_FILES returns.
    for (const auto& f : g->files) items.push_back(sstr_bytes(f.name));
    send_list(ide, {PRJ_ENUM_FILES_START, PRJ_ENUM_FILES_ENU, PRJ_ENUM_FILES_END}, items);
    return Answer::Ok();
}

// Innermost frame first; the reserved tail carries the function's name.
Answer stack(Ide& ide, const Request&) {
    const Machine& m = ide.debugger.GetMachine();
    const Program& p = ide.debugger.GetProgram();
    const auto& frames = m.Frames();
    std::vector<Bytes> items;
    for (size_t k = 0; k < frames.size(); ++k) {
        // The frames are stored outermost first, so the index runs backwards: with three frames, k
        // = 0, 1, 2 reads i = 2, 1, 0. The number sent is k, which makes the innermost frame 0.
        size_t i = frames.size() - 1 - k;
        // Only the innermost frame is at the program counter. The outer ones show the address of
        // the line they are on.
        uint64_t at = i + 1 == frames.size() ? m.Pc() : p.lines[frames[i].line].address;
        char name[28] = {};
        // At most 27 characters are copied into the zeroed array, so the last byte stays 0. All 28
        // bytes are sent, which keeps each record at 48 bytes whatever the name's length.
        std::strncpy(name, p.functions[frames[i].function].name.c_str(), sizeof name - 1);
        items.push_back(ByteWriter().U32(uint32_t(k)).U64(at).U64(m.ReturnAddress(i)).Raw(name, sizeof name).Take());
    }
    send_list(ide, {DBG_ENUM_STACK_START, DBG_ENUM_STACK_ENU, DBG_ENUM_STACK_END}, items);
    return Answer::Ok();
}

Answer vtrs(Ide& ide, const Request& r) {
    // Bit 0 of the request asks for the values. Without it the 12 value bytes are still sent, as
    // zeros, so the name stays at offset 44.
    bool with_values = (r.data.U32(0) & 1) != 0;
    std::vector<Bytes> items;
    uint32_t number = 0;
    for (const auto& reg : ide.debugger.Vtrs().All()) {
        // Bit 0 says that a value is present, bits 1 to 8 hold the type, 9 frequency, 10 clock,
        // and 11 to 26 the running number. The third register (number 2) with type 5, a value and
        // neither flag gives 1 + 10 + 4096 = 4107. The masks keep a large type or number out of
        // its neighbours' bits.
        uint32_t bits = (with_values ? 1u : 0u) | (reg.type & 0xFF) << 1 | (reg.frequency ? 1u : 0u) << 9 |
                        (reg.clock ? 1u : 0u) << 10 | (number++ & 0xFFFF) << 11;
        unsigned char t[12] = {};
        if (with_values) value_to_tval_as(reg.value, reg.type, t);
        items.push_back(ByteWriter().U32(bits).Zeros(28).Raw(t, sizeof t).Cstr(reg.name).Take());
    }
    send_list(ide, {DBG_ENUM_VTR_START, DBG_ENUM_VTR_ENU, DBG_ENUM_VTR_END}, items);
    return Answer::Ok();
}

// One item per variable and function: type, address, size, name.
constexpr size_t kSymbolNameRoom = kPayloadRoom - 16;
// The 16 bytes that kSymbolNameRoom leaves free are type 4, address 8 and size 4. Arrays are
// reported as VTT_ptr whatever their element type, while their size is still v.Size().
Answer symbols(Ide& ide, const Request&) {
    const Program& p = ide.debugger.GetProgram();
    std::vector<Bytes> items;
    for (const auto& v : p.variables)
        items.push_back(ByteWriter()
                            .U32(v.is_array ? uint32_t(VTT_ptr) : v.type)
                            .U64(v.address)
                            .U32(v.Size())
                            .Cstr(fit_text(v.name, kSymbolNameRoom))
                            .Take());
    // Functions follow after all variables. Their size is end minus address, so end counts as the
    // first address behind the code.
    for (const auto& f : p.functions)
        items.push_back(ByteWriter()
                            .U32(VTT_func)
                            .U64(f.address)
                            .U32(uint32_t(f.end - f.address))
                            .Cstr(fit_text(f.name, kSymbolNameRoom))
                            .Take());
    send_list(ide, {DBG_ENUM_SYMTP_START, DBG_ENUM_SYMTP_ENU, DBG_ENUM_SYMTP_END}, items);
    return Answer::Ok();
}

constexpr std::array kCommands{
    CommandEntry{PRJ_ENUM_GROUPS, 0, kProject, groups},
    CommandEntry{PRJ_ENUM_FILES, 4, kProject, files},
    CommandEntry{DBG_ENUM_STACK, 0, kDebugging | kStopped, stack},
    CommandEntry{DBG_ENUM_VTR, 0, kDebugging, vtrs},
    CommandEntry{DBG_ENUM_SYMTP, 0, kDebugging, symbols},
};

}  // namespace

std::span<const CommandEntry> enumeration_commands() { return kCommands; }

}  // namespace rako::sim
