// Internal to the geometry coprocessor's units: the module state they share
// (emulation thread only) and the register helpers of both the banks and
// the working copy.
#pragma once
#include <stdint.h>

#include "psx_cpu_state.h"

namespace KelvaniteV4::GTE {

// Replay sandbox open: commands and writes leave no precision or
// widescreen side effects.
extern int s_gte_replay_sandbox;
// NCLIP's zero-safe verdict; every register write and command clears it.
extern bool s_nclip_last_zero_safe;
// Guest return address at the last RTPS/RTPT (dome call sites, probe).
extern uint32_t s_gte_caller_ra;

constexpr uint32_t sext16(uint32_t v) { return (uint32_t)(int32_t)(int16_t)(uint16_t)v; }
constexpr uint32_t zext16(uint32_t v) { return v & 0xFFFFu; }

// Leading bits equal to bit 31, counting bit 31; 32 for 0 and all ones.
inline uint32_t leading_count(uint32_t v) {
    const uint32_t x = (v & 0x80000000u) ? ~v : v;
    return x == 0 ? 32u : (uint32_t)__builtin_clz(x);
}

// IR1..IR3 packed 5:5:5 as IRGB/ORGB read them.
inline uint32_t pack_colour(int32_t ir1, int32_t ir2, int32_t ir3) {
    auto c = [](int32_t ir) -> uint32_t {
        const int32_t v = ir >> 7;
        return v < 0 ? 0u : v > 31 ? 31u : (uint32_t)v;
    };
    return c(ir1) | c(ir2) << 5 | c(ir3) << 10;
}

// FLAG as stored: bits 12..30, bit 31 when an error bit of the summary set is on.
inline uint32_t flag_canonical(uint32_t v) {
    uint32_t f = v & 0x7FFFF000u;
    if (v & 0x7F87E000u) f |= 0x80000000u;
    return f;
}

// Brings both banks into canonical form (values that reached them by other
// means than the moves: a restored state, direct stores).
void gte_cpu_canonicalize_backing(CPUState* cpu);

}  // namespace KelvaniteV4::GTE
