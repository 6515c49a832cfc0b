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
    const Program& p = ide.debugger.program();
    int line = p.line_at(address);
    if (line < 0) {
        char text[64];
        std::snprintf(text, sizeof text, "No source line at 0x%08llX", (unsigned long long)address);
        return Answer::fail(DR_STATUS_NO_ADRMAP, text);
    }
    const SourceLine& l = p.lines[line];
    // Byte 0 of the names is 0 (absent), then the file and the function,
    // each cut so that both fit the answer.
    constexpr size_t kRoom = kPayloadRoom - 40 - 1;
    std::string_view function = fit_text(p.functions[l.function].name, kRoom / 2);
    std::string_view file = fit_text(p.files[l.file], kRoom - function.size() - 1);
    ByteWriter w;
    w.u32(l.number).u64(l.address).u32(1).u32(uint32_t(file.size()) + 2).zeros(20);
    w.zeros(1).cstr(file).cstr(function);
    return Answer::ok(w.take());
}

// Assembly exists wherever code memory is; source only where a line is.
Answer show_code(Ide& ide, const Request& r) {
    uint64_t address = r.data.U64(0);
    uint32_t flags = r.data.U32(8) & (kShowAsm | kShowHll);
    Debugger& d = ide.debugger;
    const Region* region = d.memory().region_of(address);
    bool in_code = region && !region->writable;
    if ((flags & kShowAsm) && in_code) flags |= kShownAsm;
    if ((flags & kShowHll) && d.program().line_at(address) >= 0) flags |= kShownHll;
    return Answer::ok(ByteWriter().u64(address).u32(flags).zeros(28).take());
}

constexpr std::array kCommands{
    CommandEntry{DBG_ADR_TOFILELINE, 12, kDebugging, to_file_line},
    CommandEntry{DBG_ADR_SHOWCODE, 12, kDebugging, show_code},
};

}  // namespace

std::span<const CommandEntry> address_commands() { return kCommands; }

}  // namespace rako::sim
