// The 4 KiB direct-mapped instruction cache with 16-byte lines: one tag
// word per cached instruction word, refill cost on a miss, uncached fetches
// from KSEG1/KSEG2, tag writes by isolated-cache stores, and the tag copies
// swapped around the lock-step shadow replay.
#include <stdlib.h>
#include <string.h>

#include "psx_timing.h"
#include "config/psx_switches.h"

extern "C" {
uint32_t g_psx_icache_tv[1024];
int32_t g_psx_icache_active = -1;
}

namespace {

uint32_t s_icache_shadow_entry[1024];
uint32_t s_icache_shadow_live[1024];
int s_icache_shadow_state; // 0 idle, 1 recording, 2 replaying

bool model_skipped()
{
    if (g_ls_replay_active && s_icache_shadow_state != 2)
        return true;
    return psx_icache_enabled() == 0;
}

void charge_scaled(uint32_t cost)
{
    if (g_psx_gcs_recip_q16 != 0x10000u) {
        const uint64_t t = (uint64_t)cost * g_psx_gcs_recip_q16 + g_psx_gcs_frac;
        g_psx_gcs_frac = (uint32_t)(t & 0xFFFFu);
        cost = (uint32_t)(t >> 16);
    }
    if (cost == 0)
        return;
    // the batch flush, then the refill into the clock (servicing the
    // devices at its deadline), inline while stepping is plain
    psx_cyc_batch_flush();
    if (__builtin_expect((g_event_step_conservative | (uint32_t)g_ls_replay_active | g_psx_cyc_batch) == 0, 1)) {
        psx_cycle_count += cost;
        if (!psx_in_device_service && psx_cycle_count >= psx_next_service_cycle)
            psx_devices_service_to_now();
        return;
    }
    psx_advance_cycles(cost);
}

} // namespace

extern "C" {

int psx_icache_enabled(void)
{
    if (g_psx_icache_active < 0) {
        g_psx_icache_active = (int)psx_switch(PSX_SW_ICACHE);
    }
    return g_psx_icache_active;
}

void psx_icache_reset(void)
{
    g_psx_icache_active = -1;
    psx_icache_enabled();
    for (uint32_t i = 0; i < 1024; i++)
        g_psx_icache_tv[i] = 1;
}

void psx_icache_fetch_miss(CPUState* ctx, uint32_t pc)
{
    // a hit changes nothing, whether the model runs or not
    if (psx_icache_hit(pc) || psx_icache_refill_plain(ctx, pc))
        return;
    if (model_skipped())
        return;
    ctx->load_stall[ctx->load_stall_slot] = 0;
    ctx->load_stall_slot = 0;
    charge_scaled(psx_icache_fill(pc));
}

void psx_icache_fetch(CPUState* ctx, uint32_t pc) { psx_icache_fetch_miss(ctx, pc); }
void psx_icache_fetch_fn(CPUState* ctx, uint32_t pc) { psx_icache_fetch_miss(ctx, pc); }

void psx_icache_isc_store(uint32_t ctrl, uint32_t address, uint32_t value)
{
    if (model_skipped())
        return;
    if (!(ctrl & 0x800u) || !(ctrl & 0x7u))
        return;
    const uint32_t base = address & ~0xFu;
    uint32_t v = 0;
    if (ctrl & 0x4u)
        v = (value << (8 * (address & 3u))) & 0xFu;
    uint32_t* line = &g_psx_icache_tv[((address >> 2) & 0x3FFu) & ~3u];
    for (uint32_t k = 0; k < 4; k++)
        line[k] = base + 4 * k + ((v >> k) & 1u ? 0u : 2u);
}

int psx_icache_shadow_record_begin(void)
{
    if (s_icache_shadow_state != 0)
        return 0;
    memcpy(s_icache_shadow_entry, g_psx_icache_tv, sizeof g_psx_icache_tv);
    s_icache_shadow_state = 1;
    return 1;
}

int psx_icache_shadow_replay_begin(void)
{
    if (s_icache_shadow_state != 1)
        return 0;
    memcpy(s_icache_shadow_live, g_psx_icache_tv, sizeof g_psx_icache_tv);
    memcpy(g_psx_icache_tv, s_icache_shadow_entry, sizeof g_psx_icache_tv);
    s_icache_shadow_state = 2;
    return 1;
}

void psx_icache_shadow_replay_end(void)
{
    if (s_icache_shadow_state != 2)
        return;
    memcpy(g_psx_icache_tv, s_icache_shadow_live, sizeof g_psx_icache_tv);
    s_icache_shadow_state = 0;
}

void psx_icache_shadow_abort(void)
{
    if (s_icache_shadow_state == 2)
        memcpy(g_psx_icache_tv, s_icache_shadow_live, sizeof g_psx_icache_tv);
    s_icache_shadow_state = 0;
}

} // extern "C"
