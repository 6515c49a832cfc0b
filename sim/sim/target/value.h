// A typed value of the target: what expressions compute and registers hold.
#pragma once

#include <cstdint>

namespace rako::sim {

struct Value {
    // Ordered by the usual arithmetic conversions: the wider kind wins.
    enum class Kind { Int, UInt, Int64, UInt64, Double, Ptr };
    Kind kind = Kind::Int;
    int64_t i = 0;   // integers and pointers
    double d = 0.0;  // Double

    static Value OfInt(int64_t v) { return {Kind::Int, int64_t(int32_t(v)), 0}; }
    static Value OfUint(uint64_t v) { return {Kind::UInt, int64_t(uint32_t(v)), 0}; }
    static Value OfInt64(int64_t v) { return {Kind::Int64, v, 0}; }
    static Value OfUint64(uint64_t v) { return {Kind::UInt64, int64_t(v), 0}; }
    static Value OfPtr(uint64_t v) { return {Kind::Ptr, int64_t(v), 0}; }
    static Value OfDouble(double v) { return {Kind::Double, 0, v}; }

    bool IsDouble() const { return kind == Kind::Double; }
    double AsDouble() const;
    // A double converts as C would where C defines it; beyond the 64-bit
    // range it saturates (up to 2^64 it wraps as an unsigned value would),
    // and NaN gives 0.
    int64_t AsInt() const { return IsDouble() ? Saturated(d) : i; }
    static int64_t Saturated(double v);
    bool Truth() const { return IsDouble() ? d != 0.0 : i != 0; }
};

// The value read as a target variable of the given VTT type from its bytes.
Value value_from_bytes(uint32_t vtt, const unsigned char* bytes, uint32_t size);
// The value converted to a VTT type and written into size bytes.
void value_to_bytes(const Value& v, uint32_t vtt, unsigned char* bytes, uint32_t size);
// The value as a TVAL (12 bytes: type word, then the value from byte 4).
void value_to_tval(const Value& v, unsigned char tval[12]);
// The value converted to a given VTT type, as a TVAL of that type.
void value_to_tval_as(const Value& v, uint32_t vtt, unsigned char tval[12]);
// The VTT code that names the value's kind.
uint32_t vtt_of(const Value& v);
// A value from a TVAL, or false when its type is not a scalar.
bool value_from_tval(const unsigned char tval[12], Value& out);

}  // namespace rako::sim
