// Mapping an address to its source file and line, and showing the code there.
#include <array>
#include <cstdio>

#include "RAKO.h"
#include "sim/ide.h"
#include "sim/session/command.h"

namespace rako::sim {

namespace {

constexpr uint32_t kShowAsm = 1, kShowHll = 2, kShownAsm = 4, kShownHll = 8;

Answer to_file_line(Ide& ide, const Request& r) {
    uint64_t address = r.data.U64(4);
    const Program& p = ide.debugger.GetProgram();
    int line = p.LineAt(address);
    if (line < 0) {
        char text[64];
        std::snprintf(text, sizeof text, "No source line at 0x%08llX", (unsigned long long)address);
        return Answer::Fail(DR_STATUS_NO_ADRMAP, text);
    }
    const SourceLine& l = p.lines[line];
    // Byte 0 of the names is 0 (absent), then the file and the function,
    // each cut so that both fit the answer.
    constexpr size_t kRoom = kPayloadRoom - 40 - 1;
    std::string_view function = fit_text(p.functions[l.function].name, kRoom / 2);
    std::string_view file = fit_text(p.files[l.file], kRoom - function.size() - 1);
    ByteWriter w;
    w.U32(l.number).U64(l.address).U32(1).U32(uint32_t(file.size()) + 2).Zeros(20);
    w.Zeros(1).Cstr(file).Cstr(function);
    return Answer::Ok(w.Take());
}

// Assembly exists wherever code memory is; source only where a line is.
Answer show_code(Ide& ide, const Request& r) {
    uint64_t address = r.data.U64(0);
    uint32_t flags = r.data.U32(8) & (kShowAsm | kShowHll);
    Debugger& d = ide.debugger;
    const Region* region = d.GetMemory().RegionOf(address);
    bool in_code = region && !region->writable;
    if ((flags & kShowAsm) && in_code) flags |= kShownAsm;
    if ((flags & kShowHll) && d.GetProgram().LineAt(address) >= 0) flags |= kShownHll;
    return Answer::Ok(ByteWriter().U64(address).U32(flags).Zeros(28).Take());
}

constexpr std::array kCommands{
    CommandEntry{DBG_ADR_TOFILELINE, 12, kDebugging, to_file_line},
    CommandEntry{DBG_ADR_SHOWCODE, 12, kDebugging, show_code},
};

}  // namespace

std::span<const CommandEntry> address_commands() { return kCommands; }

}  // namespace rako::sim
