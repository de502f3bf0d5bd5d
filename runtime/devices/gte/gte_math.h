// Fixed-point steps of the geometry coprocessor on the working copy: the
// 44-bit accumulator with its overflow flags, IR and colour saturation and
// the FLAG summary. Inline: they sit on the path of every projected vertex.
#pragma once
#include <stdint.h>

#include "devices/gte/gte_state.h"

namespace KelvaniteV4::GTE {

constexpr int64_t kMac44 = int64_t(1) << 43;
constexpr uint32_t kFlagSummaryBits = 0x7F87E000u;

// MAC overflow flags of row i (0..2) for a 44-bit accumulator value.
inline void flag_mac44(GTEState& s, int i, int64_t v) {
    if (v >= kMac44) s.flag |= 1u << (30 - i);
    else if (v < -kMac44) s.flag |= 1u << (27 - i);
}

// Tests a sum and reduces it to 44 bits (bits 44..63 copies of bit 43).
inline int64_t acc44(GTEState& s, int i, int64_t v) {
    flag_mac44(s, i, v);
    return (int64_t)((uint64_t)v << 20) >> 20;
}

// IRi (i = 1..3) from a 32-bit MAC value; lower bound 0 with lm.
inline int16_t sat_ir(GTEState& s, int i, int32_t mac, bool lm) {
    const int32_t lo = lm ? 0 : -0x8000;
    if (mac < lo) { s.flag |= 1u << (25 - i); return (int16_t)lo; }
    if (mac > 0x7FFF) { s.flag |= 1u << (25 - i); return 0x7FFF; }
    return (int16_t)mac;
}

// MACi = v >> shift (low 32 bits), IRi saturated from it.
inline void set_mac_ir(GTEState& s, int i, int64_t v, int shift, bool lm) {
    s.mac[i] = (int32_t)(v >> shift);
    s.ir[i] = sat_ir(s, i, s.mac[i], lm);
}

// Row i (0..2) of matrix m times (x, y, z) plus t << 12, each addition
// tested and reduced to 44 bits.
inline int64_t mat_row44(GTEState& s, int i, const int16_t* m, int64_t t, int32_t x, int32_t y, int32_t z) {
    int64_t acc = acc44(s, i, (t << 12) + (int64_t)(m[3 * i] * x));
    acc = acc44(s, i, acc + (int64_t)(m[3 * i + 1] * y));
    return acc44(s, i, acc + (int64_t)(m[3 * i + 2] * z));
}

inline void flag_summary(GTEState& s) {
    if (s.flag & kFlagSummaryBits) s.flag |= 0x80000000u;
}

inline uint32_t colour_byte(GTEState& s, int32_t mac, uint32_t flag_bit) {
    const int32_t c = mac >> 4;
    if (c < 0) { s.flag |= flag_bit; return 0; }
    if (c > 0xFF) { s.flag |= flag_bit; return 0xFF; }
    return (uint32_t)c;
}

}  // namespace KelvaniteV4::GTE
