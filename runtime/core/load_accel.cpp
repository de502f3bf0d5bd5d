// VSync-query acceleration. The routine mirrors the one guest function it
// replaces instruction by instruction (cache-line fetches, per-instruction
// steps, timed loads, stores with their PCs, block-end interrupt checks),
// so the guest clock and every guest-visible register and word end up as if
// the translated function had run; only the two device reads are reduced to
// their load timing, which spares the device sync each of them forces.
#include "core/load_accel.h"

#include <stdio.h>

#include "psx_guest_clock.h"
#include "psx_memory.h"
#include "psx_timing.h"
#include "core/chain_armed.h"
#include "core/clock_rows.h"
#include "core/device_rows.h"
#include "core/exec_state.h"
#include "core/interrupts.h"
#include "core/service_order.h"

namespace {

constexpr uint32_t kGpuStatPort = 0x1F801814u;
constexpr uint32_t kTimer1CounterPort = 0x1F801110u;
constexpr uint32_t kUpperHalf = 0x80090000u;
// One above the limit of 64 tested in event_horizon, so a distance that sends it to the drive's
// own event is also too short to jump by.
constexpr uint32_t kMinHorizon = 65;
constexpr uint32_t kMaxHorizon = 1200000;

enum : uint32_t { V0 = 2, V1 = 3, A0 = 4, S0 = 16, S1 = 17, SP = 29, RA = 31 };
// The masks handed to the cycle steps name the registers an instruction reads or writes; a plain 1
// is therefore register zero.
constexpr uint32_t bit(uint32_t r) { return 1u << r; }

// Configuration, switches, site lists and counters: one record, one reset.
struct VsyncQueryState {
    uint32_t cfg_counter;
    uint32_t cfg_gpustat_ptr;
    uint32_t cfg_timer1_ptr;
    uint32_t cfg_timer1_cache;

    // The three switches that start on need initialisers; the members without one are zero both at
    // program start and after a reset.
    uint32_t enabled = 1;
    uint32_t horizon_enabled = 1;
    uint32_t extra_horizon_enabled = 1;
    uint32_t horizon_any;

    uint32_t horizon_sites[PSX_VSYNC_QUERY_MAX_SITES];
    uint32_t horizon_site_count;
    uint32_t extra_horizon_sites[PSX_VSYNC_QUERY_MAX_SITES];
    uint32_t extra_horizon_site_count;

    // calls and the first two fallbacks are counted in psx_vsync_query_hle_try, handled and
    // fallback_layout in psx_vsync_query_hle_enter, so a direct enter raises handled without
    // raising calls.
    uint64_t calls, handled, fallback_mode, fallback_diagnostic, fallback_layout;
    uint64_t horizon_hits, horizon_cycles, extra_horizon_hits, extra_horizon_cycles;
};
VsyncQueryState s_vq;

// The drive's own next event, enabled or not.
uint32_t cdrom_cycles_to_event()
{
    const PsxClockRow* r = psx_clock_row(PSX_SERVICE_CDROM);
    return (r && r->cycles_to_event) ? r->cycles_to_event() : PSX_NO_EVENT;
}

bool listed(const uint32_t* list, uint32_t n, uint32_t a)
{
    for (uint32_t i = 0; i < n; i++)
        if (list[i] == a)
            return true;
    return false;
}

void add_site(uint32_t* list, uint32_t* n, uint32_t a)
{
    // Zero, duplicates and sites beyond the capacity are dropped silently; the caller gets no sign
    // of it.
    if (a == 0 || listed(list, *n, a) || *n >= PSX_VSYNC_QUERY_MAX_SITES)
        return;
    list[(*n)++] = a;
}

void store(CPUState* ctx, uint32_t pc, uint32_t address, uint32_t value)
{
    // The PC has to be set before the write, because the RAM write path reads it to name the
    // writer and to ask for title store rules.
    g_debug_last_store_pc = pc;
    ctx->write_word(address, value);
}

void block_end(CPUState* ctx, uint32_t target)
{
    // Batched cycles go onto the clock first, so the interrupt check does not run against a time
    // that lags behind the block just finished.
    psx_cyc_batch_flush();
    psx_check_interrupts_at(ctx, target);
}

// While the drive loads, a listed caller may jump to the next event.
void event_horizon(CPUState* ctx)
{
    // This runs before the frame is built, so RA still holds the address the query's caller
    // returns to. An address in both lists counts as class 1.
    const uint32_t ra = ctx->gpr[RA];
    uint32_t cls = 0;
    if (listed(s_vq.horizon_sites, s_vq.horizon_site_count, ra))
        cls = 1;
    else if (listed(s_vq.extra_horizon_sites, s_vq.extra_horizon_site_count, ra))
        cls = 2;
    if (!s_vq.horizon_enabled || !g_psx_cdrom->load_in_progress())
        return;
    // horizon_any admits every caller, listed or not. An unlisted caller let in this way is booked
    // under the plain horizon counters below.
    if (!(s_vq.horizon_any || cls == 1 || (cls == 2 && s_vq.extra_horizon_enabled)))
        return;
    uint32_t w = cycles_to_next_event();
    // A next event 64 cycles away or nearer gives too little to skip, so the drive's own event is
    // tried instead. With 40 and a drive event at 5000 the jump is 5000 cycles; with a drive event
    // at 30 there is no jump.
    if (w <= 64)
        w = cdrom_cycles_to_event();
    if (w < kMinHorizon || w > kMaxHorizon)
        return;
    psx_cyc_batch_flush();
    psx_advance_cycles(w);
    if (cls == 2) {
        s_vq.extra_horizon_hits++;
        s_vq.extra_horizon_cycles += w;
    } else {
        s_vq.horizon_hits++;
        s_vq.horizon_cycles += w;
    }
}

} // namespace

extern "C" {

uint32_t g_psx_vsync_query_func;

void psx_vsync_query_hle_configure(uint32_t func, uint32_t counter_addr, uint32_t gpustat_ptr_addr,
                                   uint32_t timer1_ptr_addr, uint32_t timer1_cache_addr)
{
    g_psx_vsync_query_func = func;
    // Called after each change of the function address, here and in the reset.
    psx_chain_arm();
    s_vq.cfg_counter = counter_addr;
    s_vq.cfg_gpustat_ptr = gpustat_ptr_addr;
    s_vq.cfg_timer1_ptr = timer1_ptr_addr;
    s_vq.cfg_timer1_cache = timer1_cache_addr;
}

int psx_vsync_query_hle_try(CPUState* ctx, uint32_t pc)
{
    // A result of 0 means the caller must run the translated function; 1 means the query is
    // finished and ctx->pc already holds the return address.
    if (g_psx_vsync_query_func == 0 || pc != g_psx_vsync_query_func)
        return 0;
    s_vq.calls++;
    // Just the exact argument -1 is handled; other negative values, such as -2, go to the
    // translated function too.
    if (!s_vq.enabled || ctx->gpr[A0] != 0xFFFFFFFFu) {
        s_vq.fallback_mode++;
        return 0;
    }
    if (g_precise_mode) {
        s_vq.fallback_diagnostic++;
        return 0;
    }
    return psx_vsync_query_hle_enter(ctx, g_psx_vsync_query_func, s_vq.cfg_counter, s_vq.cfg_gpustat_ptr, s_vq.cfg_timer1_ptr,
                                     s_vq.cfg_timer1_cache);
}

int psx_vsync_query_hle_enter(CPUState* ctx, uint32_t func, uint32_t counter, uint32_t gpustat_ptr,
                              uint32_t timer1_ptr, uint32_t timer1_cache)
{
    // Both pointer words must hold the expected ports, because the timing-only loads below use the
    // constants and not these words. The test precedes the clock jump and the register changes, so
    // after a 0 the translated function can start from its first instruction.
    if (ctx->read_word(gpustat_ptr) != kGpuStatPort || ctx->read_word(timer1_ptr) != kTimer1CounterPort) {
        s_vq.fallback_layout++;
        return 0;
    }
    s_vq.handled++;
    event_horizon(ctx);

    uint32_t* r = ctx->gpr;
    // Pointers to the two ports.
    psx_icache_fetch(ctx, func + 0x00);
    // Each instruction is charged in guest order, and each fetch call stands at a 16-byte
    // boundary, four instructions apart. Moving a step across a fetch or a load would shift when
    // that access happens on the guest clock.
    psx_cyc_step(ctx, bit(V0));
    r[V0] = kUpperHalf;
    r[V0] = psx_cyc_load_word(ctx, gpustat_ptr, V0, bit(V0));
    psx_cyc_step(ctx, bit(V1));
    r[V1] = kUpperHalf;
    r[V1] = psx_cyc_load_word(ctx, timer1_ptr, V1, bit(V1));
    // Frame.
    psx_icache_fetch(ctx, func + 0x10);
    psx_cyc_step(ctx, bit(SP));
    // The frame is 32 bytes: from SP 0x801FFF00 it becomes 0x801FFEE0, and RA is stored at
    // 0x801FFEF8. These are real guest stores, since the epilogue reads the words back.
    r[SP] -= 32;
    psx_cyc_step(ctx, bit(RA) | bit(SP));
    store(ctx, func + 0x14, r[SP] + 24, r[RA]);
    psx_cyc_step(ctx, bit(S1) | bit(SP));
    store(ctx, func + 0x18, r[SP] + 20, r[S1]);
    psx_cyc_step(ctx, bit(S0) | bit(SP));
    store(ctx, func + 0x1C, r[SP] + 16, r[S0]);
    // Port reads, timing only.
    psx_icache_fetch(ctx, func + 0x20);
    psx_cyc_load_word_timing_only(ctx, kGpuStatPort, S0, bit(V0));
    // The zeros stand in for the port values and do not outlive the call: V0 is replaced by the
    // counter, and S0 and S1 are reloaded from the frame. V1 ends with the word really loaded from
    // timer1_cache.
    r[S0] = 0;
    psx_cyc_load_word_timing_only(ctx, kTimer1CounterPort, V0, bit(V1));
    r[V0] = 0;
    psx_cyc_step(ctx, bit(V1));
    r[V1] = kUpperHalf;
    r[V1] = psx_cyc_load_word(ctx, timer1_cache, V1, bit(V1));
    // Timer delta, branch on a0 < 0 with the mask in the delay slot.
    psx_icache_fetch(ctx, func + 0x30);
    psx_cyc_step(ctx, bit(V0) | bit(V1));
    r[V0] = r[V0] - r[V1];
    psx_cyc_step(ctx, bit(A0));
    psx_cyc_step(ctx, bit(S1) | bit(V0));
    // With the timer value taken as 0 and a cached word of 0x1234, the difference is 0xFFFFEDCC
    // and S1 becomes 0xEDCC until the epilogue restores it.
    r[S1] = r[V0] & 0xFFFFu;
    // The argument is -1, so the branch is taken to func + 0x40 and the word at func + 0x3C is
    // neither run nor charged.
    block_end(ctx, func + 0x40);
    // The counter.
    psx_icache_fetch(ctx, func + 0x40);
    psx_cyc_step(ctx, bit(V0));
    r[V0] = kUpperHalf;
    // This is the query's result; nothing after it in this routine writes V0.
    r[V0] = psx_cyc_load_word(ctx, counter, V0, bit(V0));
    psx_cyc_step(ctx, 0);
    psx_cyc_step(ctx, 1);
    block_end(ctx, func + 0x130);
    // Epilogue.
    psx_icache_fetch(ctx, func + 0x130);
    // The saved registers come from guest memory, not from host copies, so the loads are timed and
    // see whatever the stack words hold by now. They must precede the SP adjustment, as the
    // offsets count from the lowered SP.
    r[RA] = psx_cyc_load_word(ctx, r[SP] + 24, RA, bit(SP));
    r[S1] = psx_cyc_load_word(ctx, r[SP] + 20, S1, bit(SP));
    r[S0] = psx_cyc_load_word(ctx, r[SP] + 16, S0, bit(SP));
    psx_cyc_step(ctx, bit(SP));
    r[SP] += 32;
    psx_icache_fetch(ctx, func + 0x140);
    psx_cyc_step(ctx, bit(RA));
    const uint32_t ra = r[RA];
    psx_cyc_step(ctx, 1);
    block_end(ctx, ra);
    // pc is set after the interrupt check, so it ends as the return address whatever the check
    // left there.
    ctx->pc = ra;
    return 1;
}

void psx_vsync_query_hle_reset(void)
{
    s_vq = VsyncQueryState{};
    // The function address lives outside the record because the inline test in the header reads
    // it, so it needs its own clearing.
    g_psx_vsync_query_func = 0;
    psx_chain_arm();
}

// The setters reduce any nonzero argument to 1 and return the new state.
int psx_vsync_query_hle_set_enabled(int on) { return (int)(s_vq.enabled = on ? 1u : 0u); }
int psx_vsync_query_hle_set_horizon_enabled(int on) { return (int)(s_vq.horizon_enabled = on ? 1u : 0u); }
int psx_vsync_query_hle_set_extra_horizon_enabled(int on) { return (int)(s_vq.extra_horizon_enabled = on ? 1u : 0u); }
int psx_vsync_query_hle_set_horizon_any(int on) { return (int)(s_vq.horizon_any = on ? 1u : 0u); }

void psx_vsync_query_hle_add_event_horizon_site(uint32_t a) { add_site(s_vq.horizon_sites, &s_vq.horizon_site_count, a); }
void psx_vsync_query_hle_add_extra_event_horizon_site(uint32_t a)
{
    add_site(s_vq.extra_horizon_sites, &s_vq.extra_horizon_site_count, a);
}

int psx_vsync_query_hle_stats_json(char* buffer, size_t size)
{
    // The text has no enclosing braces, so the caller must place it inside an object of its own.
    const int n = snprintf(
        buffer, size,
        "\"enabled\":%d,\"horizon_enabled\":%d,\"extra_horizon_enabled\":%d,\"horizon_any\":%d,\"calls\":%llu,"
        "\"handled\":%llu,\"fallback_mode\":%llu,\"fallback_diagnostic\":%llu,\"fallback_layout\":%llu,"
        "\"horizon_sites\":%u,\"horizon_hits\":%llu,\"horizon_cycles\":%llu,\"extra_horizon_sites\":%u,"
        "\"extra_horizon_hits\":%llu,\"extra_horizon_cycles\":%llu",
        (int)s_vq.enabled, (int)s_vq.horizon_enabled, (int)s_vq.extra_horizon_enabled, (int)s_vq.horizon_any,
        (unsigned long long)s_vq.calls, (unsigned long long)s_vq.handled, (unsigned long long)s_vq.fallback_mode,
        (unsigned long long)s_vq.fallback_diagnostic, (unsigned long long)s_vq.fallback_layout, s_vq.horizon_site_count,
        (unsigned long long)s_vq.horizon_hits, (unsigned long long)s_vq.horizon_cycles, s_vq.extra_horizon_site_count,
        (unsigned long long)s_vq.extra_horizon_hits, (unsigned long long)s_vq.extra_horizon_cycles);
    if (n < 0)
        return 0;
    // The length actually written (a short buffer holds a truncated body).
    if (size == 0)
        return 0;
    // snprintf reports the full length even when it truncates: with a 16-byte buffer and a longer
    // body, 15 is returned, the characters before the terminator.
    return (size_t)n < size ? n : (int)(size - 1);
}

void psx_vsync_query_hle_horizon_totals(uint64_t* hits, uint64_t* cycles)
{
    // Either pointer may be null when just one total is wanted.
    if (hits)
        *hits = s_vq.horizon_hits + s_vq.extra_horizon_hits;
    if (cycles)
        *cycles = s_vq.horizon_cycles + s_vq.extra_horizon_cycles;
}

} // extern "C"
