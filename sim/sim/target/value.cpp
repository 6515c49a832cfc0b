#include "sim/target/value.h"

#include <cstdint>
#include <cstring>

#include "RAKO.h"

namespace rako::sim {

namespace {

uint64_t load_le(const unsigned char* b, uint32_t n) {
    uint64_t v = 0;
    for (uint32_t k = 0; k < n; ++k) v |= uint64_t(b[k]) << (8 * k);
    return v;
}

void store_le(unsigned char* b, uint32_t n, uint64_t v) {
    for (uint32_t k = 0; k < n; ++k) b[k] = uint8_t(v >> (8 * k));
}

int64_t sign_extend(uint64_t v, uint32_t bytes) {
    if (bytes >= 8) return int64_t(v);
    uint64_t sign = uint64_t(1) << (bytes * 8 - 1);
    uint64_t mask = (sign << 1) - 1;
    v &= mask;
    return int64_t((v ^ sign) - sign);
}

bool is_signed_vtt(uint32_t vtt) {
    return vtt == VTT_char || vtt == VTT_short || vtt == VTT_int || vtt == VTT_long || vtt == VTT_int64 ||
           vtt == VTT_enum;
}

}  // namespace

int64_t Value::Saturated(double v) {
    constexpr double kTwo63 = 9223372036854775808.0;
    if (!(v == v)) return 0;
    if (v >= -kTwo63 && v < kTwo63) return int64_t(v);
    if (v >= kTwo63 && v < 2 * kTwo63) return int64_t(uint64_t(v));
    return v < 0 ? INT64_MIN : INT64_MAX;
}

double Value::AsDouble() const {
    if (IsDouble()) return d;
    if (kind == Kind::UInt64 || kind == Kind::Ptr) return double(uint64_t(i));
    return double(i);
}

Value value_from_bytes(uint32_t vtt, const unsigned char* bytes, uint32_t size) {
    if (vtt == VTT_float && size >= 4) {
        float f;
        uint32_t raw = uint32_t(load_le(bytes, 4));
        std::memcpy(&f, &raw, 4);
        return Value::OfDouble(f);
    }
    if (vtt == VTT_double && size >= 8) {
        double d;
        uint64_t raw = load_le(bytes, 8);
        std::memcpy(&d, &raw, 8);
        return Value::OfDouble(d);
    }
    uint64_t raw = load_le(bytes, size > 8 ? 8 : size);
    if (vtt == VTT_ptr) return Value::OfPtr(raw);
    if (size > 4) return is_signed_vtt(vtt) ? Value::OfInt64(int64_t(raw)) : Value::OfUint64(raw);
    if (is_signed_vtt(vtt)) return Value::OfInt(sign_extend(raw, size));
    return Value::OfUint(raw);
}

void value_to_bytes(const Value& v, uint32_t vtt, unsigned char* bytes, uint32_t size) {
    if (vtt == VTT_float && size >= 4) {
        float f = float(v.AsDouble());
        uint32_t raw;
        std::memcpy(&raw, &f, 4);
        store_le(bytes, 4, raw);
        return;
    }
    if (vtt == VTT_double && size >= 8) {
        double d = v.AsDouble();
        uint64_t raw;
        std::memcpy(&raw, &d, 8);
        store_le(bytes, 8, raw);
        return;
    }
    store_le(bytes, size > 8 ? 8 : size, uint64_t(v.AsInt()));
}

uint32_t vtt_of(const Value& v) {
    switch (v.kind) {
        case Value::Kind::Int:
            return VTT_int;
        case Value::Kind::UInt:
            return VTT_uint;
        case Value::Kind::Int64:
            return VTT_int64;
        case Value::Kind::UInt64:
            return VTT_uint64;
        case Value::Kind::Double:
            return VTT_double;
        case Value::Kind::Ptr:
            return VTT_ptr;
    }
    return VTT_void;
}

void value_to_tval_as(const Value& v, uint32_t vtt, unsigned char tval[12]) {
    std::memset(tval, 0, 12);
    store_le(tval, 4, vtt);
    value_to_bytes(v, vtt, tval + 4, 8);
}

void value_to_tval(const Value& v, unsigned char tval[12]) { value_to_tval_as(v, vtt_of(v), tval); }

bool value_from_tval(const unsigned char tval[12], Value& out) {
    uint32_t vtt = uint32_t(load_le(tval, 4));
    switch (vtt) {
        case VTT_bit:
        case VTT_char:
        case VTT_uchar:
        case VTT_int:
        case VTT_uint:
        case VTT_short:
        case VTT_ushort:
        case VTT_long:
        case VTT_ulong:
        case VTT_float:
        case VTT_enum:
        case VTT_field:
            out = value_from_bytes(vtt, tval + 4, 4);
            return true;
        case VTT_double:
        case VTT_int64:
        case VTT_uint64:
        case VTT_ptr:
            out = value_from_bytes(vtt, tval + 4, 8);
            return true;
        default:
            return false;
    }
}

}  // namespace rako::sim
