#include "sim/target/machine.h"

#include <cctype>
#include <cstdio>
#include <functional>

#include "sim/target/target_symbols.h"

namespace rako::sim {

namespace {

constexpr size_t kMaxFrames = 256;
constexpr int kMaxRunToMainLines = 100000;

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

void put_u32(unsigned char* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = uint8_t(v >> (8 * i));
}

}  // namespace

Machine::Machine(const Program& program, Memory& memory, SerialChannels& serial, VirtualRegisters& vtrs)
    : program_(program), memory_(memory), serial_(serial), vtrs_(vtrs) {}

void Machine::LoadImage() {
    memory_.Clear();
    const Program& p = program_;
    unsigned char vectors[64] = {};
    uint64_t entry = p.entry >= 0 ? p.functions[p.entry].address : 0;
    put_u32(vectors, uint32_t(p.stack_top));
    for (int i = 1; i < 16; ++i) put_u32(vectors + 4 * i, uint32_t(entry) | 1);
    memory_.Load(p.vector_table, sizeof vectors, vectors);
    for (const auto& l : p.lines) {
        // Stand-in machine code: the same bytes for the same source text.
        size_t h = std::hash<std::string>{}(l.text);
        unsigned char code[8];
        for (uint32_t i = 0; i < l.size && i < sizeof code; ++i) code[i] = uint8_t(h >> (8 * (i % sizeof(size_t))));
        memory_.Load(l.address, l.size, code);
    }
    for (const auto& v : p.variables) {
        if (v.is_array) continue;
        unsigned char bytes[8] = {};
        Value init = v.init_double != double(v.init) ? Value::OfDouble(v.init_double) : Value::OfInt64(v.init);
        value_to_bytes(init, v.type, bytes, v.element_size);
        memory_.Load(v.address, v.element_size, bytes);
    }
    uint64_t at = p.literal_base;
    for (const auto& s : p.literals) {
        memory_.Load(at, uint32_t(s.size() + 1), reinterpret_cast<const unsigned char*>(s.c_str()));
        at += s.size() + 1;
    }
    Reset();
}

void Machine::Reset() {
    frames_.clear();
    r_.fill(0);
    cycles_ = 0;
    agent_.clear();
    if (program_.entry >= 0) {
        const Function& f = program_.functions[program_.entry];
        frames_.push_back({program_.entry, f.first_line, 0});
    }
}

void Machine::RunToMain() {
    if (program_.main < 0) return;
    int first = program_.functions[program_.main].first_line;
    std::vector<Access> ignored;
    for (int i = 0; i < kMaxRunToMainLines && !Halted() && CurrentLine() != first; ++i) {
        ignored.clear();
        ExecuteLine(ignored);
    }
    // What start-up code printed is not the program's output.
    agent_.clear();
}

uint64_t Machine::Pc() const {
    if (frames_.empty()) return 0;
    const Frame& f = frames_.back();
    return program_.lines[f.line].address + f.offset;
}

uint64_t Machine::ReturnAddress(size_t frame) const {
    if (frame == 0 || frame >= frames_.size()) return 0;
    const SourceLine& call = program_.lines[frames_[frame - 1].line];
    return call.address + call.size;
}

void Machine::ExecuteLine(std::vector<Access>& accesses) {
    if (frames_.empty()) return;
    Frame& f = frames_.back();
    const SourceLine& line = program_.lines[f.line];
    cycles_ += (line.size - f.offset) / 2;
    f.offset = 0;
    Apply(line, accesses);
    AdvanceFrom(line);
}

void Machine::StepInstruction(std::vector<Access>& accesses) {
    if (frames_.empty()) return;
    Frame& f = frames_.back();
    const SourceLine& line = program_.lines[f.line];
    if (f.offset + 2 < line.size) {
        f.offset += 2;
        cycles_ += 1;
        return;
    }
    ExecuteLine(accesses);
}

void Machine::AdvanceFrom(const SourceLine& line) {
    if (line.callee >= 0 && frames_.size() < kMaxFrames) {
        frames_.push_back({line.callee, program_.functions[line.callee].first_line, 0});
        return;
    }
    if (line.next >= 0) {
        frames_.back().line = line.next;
        return;
    }
    // Return: each caller goes on behind its call, or returns as well
    // when the call was its last line.
    frames_.pop_back();
    while (!frames_.empty()) {
        Frame& caller = frames_.back();
        int next = program_.lines[caller.line].next;
        if (next >= 0) {
            caller.line = next;
            caller.offset = 0;
            return;
        }
        frames_.pop_back();
    }
}

void Machine::Apply(const SourceLine& line, std::vector<Access>& accesses) {
    const Variable* target = line.assignment ? program_.FindVariable(line.assignment->target) : nullptr;
    for (const auto& name : line.mentions) {
        const Variable* v = program_.FindVariable(name);
        bool only_written = v && v == target && line.assignment->op == "=";
        if (v && !only_written) accesses.push_back({v->address, v->Size(), false});
    }
    TargetSymbols symbols(*this, vtrs_);
    if (target && !target->is_const && !target->is_array) {
        const Assignment& a = *line.assignment;
        std::string expr = a.op == "=" ? a.expression : a.target + " " + a.op + " (" + a.expression + ")";
        Evaluation e = evaluate(expr, symbols);
        if (e.ok && WriteVariable(*target, e.value)) {
            accesses.push_back({target->address, target->Size(), true});
            r_[0] = uint32_t(e.value.AsInt());
        }
    }
    for (const auto& out : line.outputs) {
        std::string text = Render(out);
        if (out.kind == LineOutput::Kind::Serial)
            serial_.Emit(0, text);
        else
            agent_.push_back(text);
    }
}

std::string Machine::Render(const LineOutput& out) const {
    TargetSymbols symbols(*this, vtrs_);
    std::string text;
    size_t arg = 0;
    const std::string& f = out.format;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%' || i + 1 >= f.size()) {
            text += f[i];
            continue;
        }
        char conv = f[++i];
        while (i + 1 < f.size() && (std::isdigit(static_cast<unsigned char>(conv)) || conv == 'l')) conv = f[++i];
        if (conv == '%') {
            text += '%';
            continue;
        }
        Value v = Value::OfInt(0);
        if (arg < out.args.size()) {
            Evaluation e = evaluate(out.args[arg++], symbols);
            if (e.ok) v = e.value;
        }
        char piece[64];
        switch (conv) {
            case 'd':
            case 'i':
                std::snprintf(piece, sizeof piece, "%lld", (long long)v.AsInt());
                break;
            case 'u':
                std::snprintf(piece, sizeof piece, "%llu", (unsigned long long)v.AsInt());
                break;
            case 'x':
                std::snprintf(piece, sizeof piece, "%llx", (unsigned long long)v.AsInt());
                break;
            case 'X':
                std::snprintf(piece, sizeof piece, "%llX", (unsigned long long)v.AsInt());
                break;
            case 'c':
                std::snprintf(piece, sizeof piece, "%c", char(v.AsInt()));
                break;
            case 'f':
                std::snprintf(piece, sizeof piece, "%f", v.AsDouble());
                break;
            default:
                piece[0] = 0;
                break;
        }
        text += piece;
    }
    return text;
}

bool Machine::WriteVariable(const Variable& v, const Value& value) {
    unsigned char bytes[8] = {};
    value_to_bytes(value, v.type, bytes, v.element_size);
    uint64_t fail = 0;
    return memory_.Write(v.address, v.element_size, bytes, fail);
}

std::optional<Value> Machine::VariableValue(const Variable& v) const {
    if (v.is_array) return Value::OfPtr(v.address);
    unsigned char bytes[8] = {};
    uint64_t fail = 0;
    if (!memory_.Read(v.address, v.element_size, bytes, fail)) return std::nullopt;
    return value_from_bytes(v.type, bytes, v.element_size);
}

std::optional<Value> Machine::CoreRegister(std::string_view name) const {
    for (int i = 0; i < 13; ++i) {
        if (same_name(name, "R" + std::to_string(i))) return Value::OfUint(r_[i]);
    }
    if (same_name(name, "SP") || same_name(name, "R13"))
        return Value::OfUint(uint32_t(program_.stack_top - 8 * frames_.size()));
    if (same_name(name, "LR") || same_name(name, "R14")) {
        size_t top = frames_.size();
        return Value::OfUint(top >= 2 ? uint32_t(ReturnAddress(top - 1)) | 1 : 0xFFFFFFFFu);
    }
    if (same_name(name, "PC") || same_name(name, "R15")) return Value::OfUint(uint32_t(Pc()));
    if (same_name(name, "XPSR")) return Value::OfUint(0x01000000u);
    return std::nullopt;
}

std::vector<std::string> Machine::TakeAgentMessages() {
    std::vector<std::string> out;
    out.swap(agent_);
    return out;
}

}  // namespace rako::sim
