#include "sim/target/target_symbols.h"

namespace rako::sim {

std::optional<Value> TargetSymbols::ValueOf(std::string_view name) const {
    const Program& p = machine_.GetProgram();
    std::string n(name);
    if (const Variable* v = p.FindVariable(n)) return machine_.VariableValue(*v);
    if (const Function* f = p.FindFunction(n)) return Value::OfPtr(f->address);
    if (auto r = machine_.CoreRegister(name)) return r;
    if (const VirtualRegister* r = vtrs_.Find(name)) return r->value;
    return std::nullopt;
}

std::optional<uint64_t> TargetSymbols::AddressOf(std::string_view name) const {
    const Program& p = machine_.GetProgram();
    std::string n(name);
    if (const Variable* v = p.FindVariable(n)) return v->address;
    if (const Function* f = p.FindFunction(n)) return f->address;
    return std::nullopt;
}

}  // namespace rako::sim
