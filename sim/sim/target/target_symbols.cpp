#include "sim/target/target_symbols.h"

namespace rako::sim {

std::optional<Value> TargetSymbols::value_of(std::string_view name) const {
    const Program& p = machine_.program();
    std::string n(name);
    if (const Variable* v = p.find_variable(n)) return machine_.variable_value(*v);
    if (const Function* f = p.find_function(n)) return Value::of_ptr(f->address);
    if (auto r = machine_.core_register(name)) return r;
    if (const VirtualRegister* r = vtrs_.find(name)) return r->value;
    return std::nullopt;
}

std::optional<uint64_t> TargetSymbols::address_of(std::string_view name) const {
    const Program& p = machine_.program();
    std::string n(name);
    if (const Variable* v = p.find_variable(n)) return v->address;
    if (const Function* f = p.find_function(n)) return f->address;
    return std::nullopt;
}

}  // namespace rako::sim
