// Internal helpers shared by the interpreter units (not for other areas).
#pragma once
#include <stdint.h>
#include <string.h>

#include "psx_cpu_state.h"
#include "psx_memory.h"
#include "psx_timing.h"

// Instruction fetch for the interpreter: RAM through the masked physical
// address, anything else (BIOS ROM, scratchpad) through the side-effect-free
// peek. Fetches are never traced or timed here.
static inline uint32_t interp_fetch(uint32_t pc) {
    if ((pc & 0x1F800000u) == 0) {
        uint32_t w;
        memcpy(&w, g_psx_ram + (pc & g_psx_ram_mask & 0x1FFFFFFCu), 4);
        return w;
    }
    uint32_t w = 0;
    psx_peek_word(pc & ~3u, &w);
    return w;
}

// Physical address masked by the RAM mask when in main RAM.
static inline uint32_t interp_masked_phys(uint32_t pc) {
    const uint32_t p = pc & 0x1FFFFFFFu;
    return (pc & 0x1F800000u) == 0 ? (p & g_psx_ram_mask) : p;
}

// MULT/MULTU and DIV/DIVU: hi:lo as the processor leaves them (a divide by
// zero and the one overflowing quotient included) and the unit's busy time;
// multiply latency from rs, as translated code computes it (the unit's
// timing inline, with the runtime calls' outcome).
static inline void interp_mult(CPUState* cpu, uint32_t vs, uint32_t vt, bool is_signed) {
    const uint64_t p = is_signed ? (uint64_t)((int64_t)(int32_t)vs * (int64_t)(int32_t)vt) : (uint64_t)vs * vt;
    cpu->lo = (uint32_t)p;
    cpu->hi = (uint32_t)(p >> 32);
    psx_muldiv_set_fast(cpu, is_signed ? psx_mult_latency_s_fast((int32_t)vs) : psx_mult_latency_u_fast(vs));
}
static inline void interp_div(CPUState* cpu, uint32_t vs, uint32_t vt, bool is_signed) {
    if (vt == 0) {
        cpu->lo = is_signed && (int32_t)vs < 0 ? 1u : 0xFFFFFFFFu;
        cpu->hi = vs;
    } else if (is_signed && vs == 0x80000000u && vt == 0xFFFFFFFFu) {
        cpu->lo = 0x80000000u;
        cpu->hi = 0;
    } else if (is_signed) {
        cpu->lo = (uint32_t)((int32_t)vs / (int32_t)vt);
        cpu->hi = (uint32_t)((int32_t)vs % (int32_t)vt);
    } else {
        cpu->lo = vs / vt;
        cpu->hi = vs % vt;
    }
    psx_muldiv_set_fast(cpu, 37);
}

// Runs the word at pc as the delay slot of a branch that goes on at next
// (its target when taken, pc + 4 when not) through the general path; true
// when it raised an exception (cpu->pc then holds the vector).
bool interp_run_delay_slot(CPUState* cpu, uint32_t pc, uint32_t next);

// Sets the unsupported latch and counts the abort.
void interp_unsupported(uint32_t pc, uint32_t word, const char* reason);

// Interrupt-pump core shared by the pump points: records the pump position
// and runs the interrupt check at pc unless already checked at this cycle.
void interp_pump_check(CPUState* cpu, uint32_t pc, uint32_t site);

