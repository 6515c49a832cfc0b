#include "sim/target/linker.h"

#include <map>
#include <set>
#include <string_view>
#include <unordered_map>

namespace rako::sim {

namespace {

uint64_t align(uint64_t v, uint64_t a) { return (v + a - 1) / a * a; }

}  // namespace

LinkResult link_program(std::vector<LinkInput> inputs, const MemoryRange& rom, const MemoryRange& ram) {
    LinkResult result;
    Program p;
    p.vector_table = rom.base;
    std::map<std::string, std::string> defined_in;
    auto define = [&](const std::string& name, const std::string& file) {
        auto [it, fresh] = defined_in.emplace(name, file);
        if (!fresh)
            result.errors.push_back("error: symbol " + name + " multiply defined (by " + it->second + " and " + file +
                                    ")");
    };
    uint64_t address = rom.base + kCodeOffset;
    for (uint32_t fi = 0; fi < inputs.size(); ++fi) {
        p.files.push_back(inputs[fi].file);
        for (auto& df : inputs[fi].unit.functions) {
            if (df.lines.empty()) continue;
            define(df.name, inputs[fi].file);
            Function f;
            f.name = df.name;
            f.file = fi;
            address = align(address, 4);
            f.address = address;
            f.first_line = int(p.lines.size());
            int fn_index = int(p.functions.size());
            for (size_t k = 0; k < df.lines.size(); ++k) {
                DraftLine& d = df.lines[k];
                SourceLine l;
                l.file = fi;
                l.number = d.number;
                l.text = std::move(d.text);
                l.address = address;
                l.size = d.size;
                l.function = fn_index;
                // A target past the function's last line (a label at its end)
                // is its end: the machine never runs outside the function.
                size_t target = d.next == -2 ? k + 1 : size_t(d.next);
                l.next = d.next != -1 && target < df.lines.size() ? f.first_line + int(target) : -1;
                l.call = std::move(d.call);
                l.assignment = std::move(d.assignment);
                l.outputs = std::move(d.outputs);
                l.mentions = std::move(d.mentions);
                for (const auto& o : l.outputs) {
                    p.literals.push_back(o.format);
                }
                address += l.size;
                p.lines.push_back(std::move(l));
            }
            f.last_line = int(p.lines.size()) - 1;
            f.end = address;
            p.functions.push_back(f);
        }
        for (auto& v : inputs[fi].unit.variables) {
            define(v.name, inputs[fi].file);
            p.variables.push_back(v);
        }
    }
    // Calls resolve by name; the last function of a name wins, as before
    // the link reports it as defined twice.
    std::unordered_map<std::string_view, int> function_index;
    for (size_t i = 0; i < p.functions.size(); ++i) function_index[p.functions[i].name] = int(i);
    for (size_t i = 0; i < p.functions.size(); ++i) {
        if (p.functions[i].name == "main") p.main = int(i);
        if (p.functions[i].name == "Reset_Handler") p.entry = int(i);
    }
    if (p.entry < 0) p.entry = p.main;
    // Each missing symbol is reported once, main by the entry point.
    std::set<std::string_view> unresolved;
    if (p.main < 0) {
        result.errors.push_back("error: undefined symbol main (referred from the entry point)");
        unresolved.insert("main");
    }
    for (auto& l : p.lines) {
        if (l.call.empty()) continue;
        if (auto it = function_index.find(l.call); it != function_index.end())
            l.callee = it->second;
        else if (unresolved.insert(l.call).second)
            result.errors.push_back("error: undefined symbol " + l.call + " (referred from " + p.files[l.file] + ")");
    }
    p.code_size = align(address - rom.base - kCodeOffset, 4);

    uint64_t ro = align(address, 4);
    for (auto& v : p.variables) {
        if (!v.is_const) continue;
        ro = align(ro, v.element_size);
        v.address = ro;
        ro += v.Size();
    }
    p.literal_base = ro;
    for (const auto& s : p.literals) ro += s.size() + 1;
    p.ro_size = align(ro - address, 4);
    if (ro - rom.base > rom.size)
        result.errors.push_back("error: ROM overflow: program needs " + std::to_string(ro - rom.base) + " bytes, " +
                                rom.name + " has " + std::to_string(rom.size));

    uint64_t rw = ram.base;
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& v : p.variables) {
            bool initialised = v.init != 0 || v.init_double != 0;
            if (v.is_const || initialised != (pass == 0)) continue;
            rw = align(rw, v.element_size);
            v.address = rw;
            rw += v.Size();
        }
        if (pass == 0) {
            p.rw_size = rw - ram.base;
        } else {
            p.zi_size = rw - ram.base - p.rw_size + kStackSize;
        }
    }
    p.stack_top = ram.base + ram.size;
    uint64_t ram_needed = p.rw_size + p.zi_size;
    if (ram_needed > ram.size)
        result.errors.push_back("error: RAM overflow: program needs " + std::to_string(ram_needed) + " bytes, " +
                                ram.name + " has " + std::to_string(ram.size));
    if (result.errors.empty()) result.program = std::move(p);
    return result;
}

}  // namespace rako::sim
