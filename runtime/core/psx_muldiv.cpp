// Multiply/divide unit and geometry-coprocessor busy times: latency tables,
// the ready cycles kept in CPUState, and the stalls charged when code needs
// a result before it is ready.
#include "psx_timing.h"

namespace {

// By leading zeros of the operand with bit 10 forced on (index 0..21).
const uint8_t PSX_MULT_TAB24[24] = {14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14,
                                    10, 10, 10, 10, 10, 10, 10, 10, 10, 7,  7,  7};

// Busy cycles after the command's own instruction cycle, by low 6 bits.
const uint8_t PSX_GTE_LAT_M1[64] = {
    14, 14, 0, 0, 0, 0, 7,  0, 0, 0, 0,  0,  5, 0,  0,  0,  // 0x00
    7,  7,  7, 18, 12, 0, 43, 0, 0, 0, 7, 16, 10, 0, 13, 0, // 0x10
    29, 0, 0, 0, 0, 0, 0,  0, 4, 7, 16, 0,  0,  4, 4,  0,  // 0x20
    22, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0,  0,  4, 4,  38, // 0x30
};

uint32_t scaled(uint32_t latency)
{
    if (g_psx_gcs_recip_q16 == 0x10000u)
        return latency;
    const uint64_t t = (uint64_t)latency * g_psx_gcs_recip_q16 + g_psx_gcs_frac;
    g_psx_gcs_frac = (uint32_t)(t & 0xFFFFu);
    return (uint32_t)(t >> 16);
}

// The charging step of the clock on folded pending cycles.
void charge(uint32_t n)
{
    if (n == 0)
        return;
    psx_advance_cycles(n);
}

uint64_t now_folded()
{
    psx_cyc_batch_flush();
    return psx_cycle_count;
}

} // namespace

extern "C" {

uint32_t psx_mult_latency_u(uint32_t operand)
{
    const uint32_t v = operand | 0x400u;
    return PSX_MULT_TAB24[__builtin_clz(v)];
}

uint32_t psx_mult_latency_s(int32_t operand)
{
    const uint32_t folded = (uint32_t)(operand ^ (operand >> 31));
    return psx_mult_latency_u(folded);
}

void psx_muldiv_set(CPUState* ctx, uint32_t latency)
{
    const uint64_t now = now_folded();
    ctx->muldiv_ready_cycle = now + scaled(latency);
}

uint32_t psx_muldiv_scaled(uint32_t latency) { return scaled(latency); }

void psx_muldiv_stall(CPUState* ctx)
{
    psx_cyc_batch_flush();
    psx_muldiv_stall_flushed(ctx);
}

void psx_muldiv_stall_flushed(CPUState* ctx)
{
    const uint64_t now = psx_cycle_count;
    const uint64_t ready = ctx->muldiv_ready_cycle;
    if (now >= ready)
        return;
    if (ready == now + 1) {
        ctx->muldiv_ready_cycle = now;
        return;
    }
    const uint32_t d = (uint32_t)(ready - now);
    uint8_t& slot = ctx->load_stall[ctx->load_stall_slot];
    slot = d >= slot ? 0 : (uint8_t)(slot - d);
    charge(d);
}

uint32_t psx_gte_cmd_latency(uint32_t command) { return PSX_GTE_LAT_M1[command & 0x3Fu]; }

void psx_gte_set(CPUState* ctx, uint32_t busy_cycles)
{
    uint64_t now = now_folded();
    if (now < ctx->gte_ready_cycle) {
        charge((uint32_t)(ctx->gte_ready_cycle - now));
        now = psx_cycle_count;
    }
    ctx->gte_ready_cycle = now + scaled(busy_cycles);
}

void psx_gte_stall(CPUState* ctx)
{
    const uint64_t now = now_folded();
    if (now < ctx->gte_ready_cycle)
        charge((uint32_t)(ctx->gte_ready_cycle - now));
}

void psx_gte_read(CPUState* ctx, uint32_t target_reg)
{
    const uint64_t now = now_folded();
    if (now < ctx->gte_ready_cycle) {
        const uint32_t d = (uint32_t)(ctx->gte_ready_cycle - now);
        ctx->pending_load_delay = d;
        charge(d);
    } else {
        ctx->pending_load_delay = 0;
    }
    ctx->pending_load_reg = (uint8_t)target_reg;
}

} // extern "C"
