// Test stand-in for the runtime's per-file timing primitives: every call is
// recorded in the mock runtime's trace, loads read the mock RAM. Only the
// code generator's tests put this folder first on the include path.
#pragma once
// Stands in for the runtime's own header, which psx_translated.h names too.
#define PSX_TIMING_H
#include <stdint.h>

#include "psx_cpu_state.h"

extern "C" {
extern int32_t g_psx_cyc_bb_defer;
void cg_mock_step(CPUState* ctx, uint32_t mask);
uint32_t cg_mock_load(CPUState* ctx, const char* what, uint32_t address, uint32_t dest, uint32_t mask);
void cg_mock_flush(void);
void cg_mock_defer_end(void);
}

static inline void psx_cyc_step(CPUState* ctx, uint32_t mask) { cg_mock_step(ctx, mask); }
static inline uint32_t psx_cyc_load_word(CPUState* ctx, uint32_t a, uint32_t dest, uint32_t mask)
{
    return cg_mock_load(ctx, "load_word", a, dest, mask);
}
static inline uint16_t psx_cyc_load_half(CPUState* ctx, uint32_t a, uint32_t dest, uint32_t mask)
{
    return (uint16_t)cg_mock_load(ctx, "load_half", a, dest, mask);
}
static inline void psx_cyc_batch_flush(void) { cg_mock_flush(); }
// the mock machine has no cache to isolate: no store moves a tag
static inline int psx_icache_line_gone(uint32_t) { return 0; }
static inline void psx_cyc_bb_defer_end(void) { cg_mock_defer_end(); }

// The inline multiply/divide timing forwards to the traced calls.
extern "C" {
void psx_muldiv_set(CPUState* ctx, uint32_t latency);
void psx_muldiv_stall(CPUState* ctx);
uint32_t psx_mult_latency_s(int32_t operand);
uint32_t psx_mult_latency_u(uint32_t operand);
}
static inline void psx_muldiv_set_fast(CPUState* ctx, uint32_t latency) { psx_muldiv_set(ctx, latency); }
static inline void psx_muldiv_stall_fast(CPUState* ctx) { psx_muldiv_stall(ctx); }
static inline uint32_t psx_mult_latency_s_fast(int32_t operand) { return psx_mult_latency_s(operand); }
static inline uint32_t psx_mult_latency_u_fast(uint32_t operand) { return psx_mult_latency_u(operand); }
