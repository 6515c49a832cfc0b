#include "sim/target/virtual_registers.h"

#include "RAKO.h"

namespace rako::sim {

namespace {
std::vector<VirtualRegister> power_on() {
    return {
        {"XTAL", VTT_ulong, true, false, true, Value::OfUint(12000000)},
        {"CLOCK", VTT_uint64, false, true, false, Value::OfUint64(0)},
        {"PORTA", VTT_ulong, false, false, true, Value::OfUint(0)},
        {"PORTB", VTT_ulong, false, false, true, Value::OfUint(0)},
        {"AIN0", VTT_float, false, false, true, Value::OfDouble(0.0)},
        {"AIN1", VTT_float, false, false, true, Value::OfDouble(1.65)},
        {"VTEMP", VTT_double, false, false, true, Value::OfDouble(25.0)},
    };
}
}  // namespace

Value as_register_type(const Value& v, uint32_t vtt) {
    switch (vtt) {
        case VTT_float:
        case VTT_double:
            return Value::OfDouble(v.AsDouble());
        case VTT_uint64:
            return Value::OfUint64(uint64_t(v.AsInt()));
        case VTT_int64:
            return Value::OfInt64(v.AsInt());
        default:
            return Value::OfUint(uint64_t(v.AsInt()));
    }
}

VirtualRegisters::VirtualRegisters() : regs_(power_on()) {}

void VirtualRegisters::Reset() { regs_ = power_on(); }

const VirtualRegister* VirtualRegisters::Find(std::string_view name) const {
    for (const auto& r : regs_) {
        if (r.name == name) return &r;
    }
    return nullptr;
}

VirtualRegister* VirtualRegisters::FindMutable(std::string_view name) {
    return const_cast<VirtualRegister*>(Find(name));
}

uint32_t VirtualRegisters::Set(std::string_view name, const Value& v) {
    VirtualRegister* r = FindMutable(name);
    if (!r) return DR_STATUS_NOT_FOUND;
    if (!r->writable) return DR_STATUS_WRITE_PROTECTED;
    r->value = as_register_type(v, r->type);
    return DR_STATUS_SUCCESS;
}

void VirtualRegisters::SetClock(uint64_t cycles) {
    if (VirtualRegister* r = FindMutable("CLOCK")) r->value = Value::OfUint64(cycles);
}

}  // namespace rako::sim
