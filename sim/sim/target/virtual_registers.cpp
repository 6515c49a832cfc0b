#include "sim/target/virtual_registers.h"

#include "RAKO.h"

namespace rako::sim {

namespace {
std::vector<VirtualRegister> power_on() {
    return {
        {"XTAL", VTT_ulong, true, false, true, Value::of_uint(12000000)},
        {"CLOCK", VTT_uint64, false, true, false, Value::of_uint64(0)},
        {"PORTA", VTT_ulong, false, false, true, Value::of_uint(0)},
        {"PORTB", VTT_ulong, false, false, true, Value::of_uint(0)},
        {"AIN0", VTT_float, false, false, true, Value::of_double(0.0)},
        {"AIN1", VTT_float, false, false, true, Value::of_double(1.65)},
        {"VTEMP", VTT_double, false, false, true, Value::of_double(25.0)},
    };
}
}  // namespace

Value as_register_type(const Value& v, uint32_t vtt) {
    switch (vtt) {
        case VTT_float:
        case VTT_double:
            return Value::of_double(v.as_double());
        case VTT_uint64:
            return Value::of_uint64(uint64_t(v.as_int()));
        case VTT_int64:
            return Value::of_int64(v.as_int());
        default:
            return Value::of_uint(uint64_t(v.as_int()));
    }
}

VirtualRegisters::VirtualRegisters() : regs_(power_on()) {}

void VirtualRegisters::reset() { regs_ = power_on(); }

const VirtualRegister* VirtualRegisters::find(std::string_view name) const {
    for (const auto& r : regs_) {
        if (r.name == name) return &r;
    }
    return nullptr;
}

VirtualRegister* VirtualRegisters::find_mutable(std::string_view name) {
    return const_cast<VirtualRegister*>(find(name));
}

uint32_t VirtualRegisters::set(std::string_view name, const Value& v) {
    VirtualRegister* r = find_mutable(name);
    if (!r) return DR_STATUS_NOT_FOUND;
    if (!r->writable) return DR_STATUS_WRITE_PROTECTED;
    r->value = as_register_type(v, r->type);
    return DR_STATUS_SUCCESS;
}

void VirtualRegisters::set_clock(uint64_t cycles) {
    if (VirtualRegister* r = find_mutable("CLOCK")) r->value = Value::of_uint64(cycles);
}

}  // namespace rako::sim
