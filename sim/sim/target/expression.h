// C-like expressions over the target: numbers, symbols, registers,
// arithmetic, comparisons, logic and the address of a symbol (&name).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/target/value.h"

namespace rako::sim {

// Where names come from. A name that is not known gives nullopt.
class SymbolSource {
  public:
    virtual ~SymbolSource() = default;
    virtual std::optional<Value> ValueOf(std::string_view name) const = 0;
    virtual std::optional<uint64_t> AddressOf(std::string_view name) const = 0;
};

struct Evaluation {
    bool ok = false;
    Value value;
    uint32_t status = 0;  // DR_STATUS_PARSE_ERROR, NOT_FOUND or FAILED when not ok
    std::string error;
};

Evaluation evaluate(std::string_view text, const SymbolSource& symbols);

}  // namespace rako::sim
