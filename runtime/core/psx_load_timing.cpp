// Timed loads off the inline fast path: the load-delay interlock (the step
// of the load itself, the commit of the previous pending load), the wait
// states of each memory region, the optional poll-proof surcharge, and the
// read through the bus. Byte loads and LWC2 always come here.
#include "psx_memory.h"
#include "psx_timing.h"
#include "config/psx_switches.h"
#include "core/dma.h"
#include "core/diag_sink.h"
#include "core/store_fast.h"

extern "C" {
int32_t g_psx_load_delay = -1;
}

namespace {

int32_t mmio_wait_on() { return (int32_t)psx_switch(PSX_SW_MMIO_WAIT); }

int32_t poll_proof() { return (int32_t)psx_switch(PSX_SW_POLL_PROOF); }

enum Width { kWord = 0, kHalf = 1, kByte = 2, kLwc2 = 3 };

bool is_scratchpad(uint32_t a)
{
    const uint32_t phys = a & 0x1FFFFFFFu;
    return phys >= 0x1F800000u && phys < 0x1F800400u;
}

bool is_ram(uint32_t a) { return (a & 0x1F800000u) == 0; }

// Wait cycles of one load by region; the scratchpad is handled apart.
uint32_t region_wait(uint32_t a, Width w)
{
    static const uint8_t kRam[4] = {5, 5, 5, 4};
    static const uint8_t kSpu[4] = {38, 18, 18, 37};
    static const uint8_t kCd[4] = {26, 14, 8, 25};
    static const uint8_t kDev3[4] = {3, 3, 3, 2};
    static const uint8_t kBase[4] = {2, 2, 2, 1};
    if (is_ram(a))
        return kRam[w];
    const uint32_t phys = a & 0x1FFFFFFFu;
    if (phys >= 0x1FC00000u && phys < 0x1FC80000u)
        return kBase[w];
    // the expansion regions wait as their delay/size registers say (an
    // LWC2 one cycle less, as everywhere)
    static const uint8_t kBytes[4] = {4, 2, 1, 4};
    if ((phys >= 0x1F000000u && phys < 0x1F800000u) || (phys >= 0x1F802000u && phys < 0x1F804000u) ||
        (phys >= 0x1FA00000u && phys < 0x1FC00000u)) {
        const uint32_t c = memory_expansion_read_cycles(phys, kBytes[w]);
        return w == kLwc2 ? (c > 1 ? c - 1 : 1) : c;
    }
    if (phys >= 0x1F801000u && phys < 0x1F803000u) {
        if (!mmio_wait_on())
            return kBase[w];
        if (phys >= 0x1F801C00u && phys < 0x1F802000u)
            return kSpu[w];
        if (phys >= 0x1F801800u && phys < 0x1F801810u)
            return kCd[w];
        if ((phys >= 0x1F801810u && phys < 0x1F801818u) || (phys >= 0x1F801820u && phys < 0x1F801828u))
            return kDev3[w];
        if ((phys < 0x1F801024u) || (phys >= 0x1F801040u && phys < 0x1F801060u) ||
            (phys >= 0x1F801070u && phys < 0x1F801078u) || (phys >= 0x1F801080u && phys < 0x1F801140u))
            return kDev3[w];
        return kBase[w];
    }
    return kBase[w];
}

// Immediate clock advance of a load's wait: through the guest cycle scale,
// then straight into the clock (the batch is folded first).
void advance_now(uint32_t n)
{
    if (g_psx_gcs_recip_q16 != 0x10000u) {
        const uint64_t t = (uint64_t)n * g_psx_gcs_recip_q16 + g_psx_gcs_frac;
        g_psx_gcs_frac = (uint32_t)(t & 0xFFFFu);
        n = (uint32_t)(t >> 16);
        if (n == 0)
            return;
    }
    psx_advance_cycles(n);
}

void poll_proof_advance(uint32_t n)
{
    if (g_psx_gcs_recip_q16 == 0x10000u && !g_event_step_conservative) {
        const uint64_t c = psx_cycle_count + n;
        if (c >= psx_cycle_count && g_psx_cycle_fast_limit != 0 && c <= g_psx_cycle_fast_limit) {
            psx_cycle_count = c;
            return;
        }
    }
    if (g_event_step_conservative && g_psx_cyc_batch == 0) {
        psx_advance_cycles_slow(n);
        return;
    }
    advance_now(n);
}

void maybe_poll_proof(uint32_t a)
{
    if (!is_ram(a) || g_ls_replay_active)
        return;
    const int32_t p = poll_proof();
    if (p > 0)
        poll_proof_advance((uint32_t)p);
}

// The load's own instruction step, the clearing of the registers it reads,
// the commit of the previous pending load, then the region wait.
void load_timing(CPUState* ctx, uint32_t a, uint32_t rt, uint32_t read_mask, Width w)
{
    uint8_t* st = ctx->load_stall;
    if (st[ctx->load_stall_slot] > 0)
        st[ctx->load_stall_slot]--;
    else
        psx_cyc_charge(1);
    for (uint32_t m = read_mask & ~1u; m; m &= m - 1)
        st[__builtin_ctz(m)] = 0;

    const uint32_t p = ctx->pending_load_reg;
    uint32_t clear;
    if (p == rt) {
        st[0] = (uint8_t)ctx->pending_load_delay;
        ctx->last_load_reg = 0;
        clear = ctx->load_stall_slot;
    } else {
        st[p] = (uint8_t)ctx->pending_load_delay;
        ctx->last_load_reg = (uint8_t)p;
        clear = (p & 31u) | ctx->load_stall_slot;
    }
    ctx->pending_load_reg = PSX_CPU_NO_LOAD_REG;
    st[clear] = 0;
    ctx->load_stall_slot = 0;

    if (is_scratchpad(a)) {
        ctx->pending_load_delay = 0;
        ctx->pending_load_reg = (uint8_t)rt;
        return;
    }
    const uint32_t wait = region_wait(a, w);
    ctx->pending_load_delay = wait;
    advance_now((ctx->last_load_reg & 0x20u) ? wait + 2 : wait);
    ctx->pending_load_reg = (uint8_t)rt;
    maybe_poll_proof(a);
}

// RAM may be read directly when nothing needs to see the access: the test
// translated runs make inline, plus the lock-step and shard recorders.
bool direct_ram_ok(uint32_t a)
{
    return psx_ram_plain(a) && !g_ls_mode && !g_ls_replay_active && !g_ds_recording && psx_ram_byte_direct_ok();
}

} // namespace

extern "C" {

int psx_load_delay_enabled(void)
{
    if (g_psx_load_delay < 0)
        g_psx_load_delay = (int32_t)psx_switch(PSX_SW_LOAD_DELAY);
    return g_psx_load_delay;
}

uint32_t psx_cyc_load_word_slow(CPUState* ctx, uint32_t address, uint32_t dest, uint32_t mask)
{
    if (psx_load_delay_enabled())
        load_timing(ctx, address, dest, mask, kWord);
    return psx_read_word(address);
}

uint16_t psx_cyc_load_half_slow(CPUState* ctx, uint32_t address, uint32_t dest, uint32_t mask)
{
    if (psx_load_delay_enabled())
        load_timing(ctx, address, dest, mask, kHalf);
    return psx_read_half(address);
}

uint8_t psx_cyc_load_byte(CPUState* ctx, uint32_t address, uint32_t dest, uint32_t mask)
{
    if (psx_load_delay_enabled())
        load_timing(ctx, address, dest, mask, kByte);
    if (direct_ram_ok(address))
        return g_psx_ram[address & g_psx_ram_mask];
    return psx_read_byte(address);
}

void psx_cyc_load_word_timing_only(CPUState* ctx, uint32_t address, uint32_t dest, uint32_t mask)
{
    if (psx_load_delay_enabled())
        load_timing(ctx, address, dest, mask, kWord);
}

uint32_t psx_cyc_lwc2_read(CPUState* ctx, uint32_t address)
{
    ctx->load_stall[ctx->load_stall_slot] = 0;
    ctx->load_stall_slot = 0;
    if (is_scratchpad(address)) {
        ctx->pending_load_reg = PSX_CPU_NO_LOAD_REG;
        ctx->pending_load_delay = 0;
    } else {
        const uint32_t wait = region_wait(address, kLwc2);
        ctx->pending_load_delay = wait;
        advance_now((ctx->last_load_reg & 0x20u) ? wait + 2 : wait);
        ctx->pending_load_reg = PSX_CPU_NO_LOAD_REG;
        maybe_poll_proof(address);
    }
    if (direct_ram_ok(address)) {
        const uint32_t off = address & g_psx_ram_mask;
        if (off <= g_psx_ram_mask - 3) {
            const uint8_t* b = g_psx_ram + off;
            return (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
        }
    }
    return psx_read_word(address);
}

} // extern "C"
