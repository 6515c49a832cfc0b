// Names an expression may use while debugging: the program's variables and
// functions, the core registers and the virtual registers.
#pragma once

#include "sim/target/expression.h"
#include "sim/target/machine.h"

namespace rako::sim {

class TargetSymbols : public SymbolSource {
  public:
    TargetSymbols(const Machine& m, const VirtualRegisters& v) : machine_(m), vtrs_(v) {}
    std::optional<Value> ValueOf(std::string_view name) const override;
    std::optional<uint64_t> AddressOf(std::string_view name) const override;

  private:
    const Machine& machine_;
    const VirtualRegisters& vtrs_;
};

}  // namespace rako::sim
